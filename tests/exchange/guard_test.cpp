// The guard beside the exchange region, through the two roles: a client takes
// only the reply to its own request, asks only for what the run serves, and
// goes on after a client died holding the mutex.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "exchange_guard.h"
#include "exchange_objects.h"
#include "frame_copy.h"
#include "frame_image.h"
#include "scoped_exchange.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

constexpr int32_t kWidth = 16, kHeight = 8, kFrames = 10;
constexpr uint8_t kCanary = 0xA5;

const TestProject kProject = ServedProject(kWidth, kHeight, kFrames);

// The server's objects with a guard for a run of kProject.
struct GuardedRun {
  ScopedServer run{ShapeOf(kProject)};
  ExchangeServer &server = run.server;
  ExchangeGuard *guard = run.server.guard;
  bool complete() const { return run.ready() && guard; }
};

std::vector<uint8_t> frameImage;
volatile LONG fetchCount;

void *__cdecl FetchTestFrame(int32_t frame) {
  InterlockedIncrement(&fetchCount);
  frameImage.assign(size_t(TestFrameBytes(kProject)), 0);
  RenderTestFrame(kProject, frame, frameImage.data());
  return frameImage.data();
}

// A client of its own handles, as a codec instance opens them, asking for a
// frame of a stream of width x height.
struct ClientRequest {
  explicit ClientRequest(int32_t asked, int32_t streamWidth = kWidth,
                         int32_t streamHeight = kHeight)
      : frame(asked), width(streamWidth), height(streamHeight) {}
  int32_t frame;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> image;
  static DWORD WINAPI Run(LPVOID self) {
    auto *request = static_cast<ClientRequest *>(self);
    ScopedClient client;
    request->image.assign(size_t(std::max(FrameImageSize(request->width, request->height), 0)),
                          kCanary);
    if (client.client.complete() && client.client.guardView)
      RequestFrameCopy(client.client, RequestOf(request->frame, request->width, request->height),
                       request->image.data());
    return 0;
  }
  bool exact() const { return IsTestFrame(kProject, frame, image.data()); }
  bool unchanged() const {
    return std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == kCanary; });
  }
};

HANDLE Start(ClientRequest *request) {
  return CreateThread(nullptr, 0, &ClientRequest::Run, request, 0, nullptr);
}

bool Join(HANDLE thread) {
  const bool ended = WaitForSingleObject(thread, ScaledWait(10000)) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

TEST(ExchangeGuard, LateReplyToAnEarlierRequestIsNotTaken) {
  GuardedRun run;
  ASSERT_TRUE(run.complete());
  ClientRequest request{3};
  HANDLE client = Start(&request);
  // A numbered request of this build is signalled on the request event.
  ASSERT_NE(run.server.requestEvent, nullptr);
  ASSERT_EQ(WaitForSingleObject(run.server.requestEvent, ScaledWait(10000)), DWORD(WAIT_OBJECT_0));

  // What a host that took too long for the previous client does: its frame
  // lands in the region over the new request and the reply is signalled, on
  // both events a client may wait on.
  std::vector<uint8_t> stale(size_t(TestFrameBytes(kProject)));
  RenderTestFrame(kProject, 9, stale.data());
  std::memcpy(run.server.view, stale.data(), stale.size());
  kernel::Store(&run.guard->replySerial, kernel::Load(&run.guard->requestSerial) - 1);
  kernel::Store(&run.guard->replyStatus, kReplyImage);
  SetEvent(run.server.finishEvent);
  if (run.server.replyEvent) SetEvent(run.server.replyEvent);
  Sleep(50);

  // Then the serving loop comes round to the pending request.
  fetchCount = 0;
  ServeFrameRequest(run.server, &FetchTestFrame);
  ASSERT_TRUE(Join(client));
  EXPECT_TRUE(request.exact()) << "received frame "
                               << FoundTestFrame(kProject, request.image.data());
  EXPECT_EQ(fetchCount, 1);
}

// A server thread answering through the guard until told to stop.
struct GuardedServer {
  GuardedRun &run;
  volatile LONG stop = 0;
  HANDLE thread;
  explicit GuardedServer(GuardedRun &r) : run(r) {
    thread = CreateThread(nullptr, 0, &Loop, this, 0, nullptr);
  }
  ~GuardedServer() {
    InterlockedExchange(&stop, 1);
    WaitForSingleObject(thread, ScaledWait(10000));
    CloseHandle(thread);
  }
  static DWORD WINAPI Loop(LPVOID self) {
    auto *server = static_cast<GuardedServer *>(self);
    while (!server->stop) ServeFrameRequest(server->run.server, &FetchTestFrame);
    return 0;
  }
};

struct UnanswerableCase {
  const char *name;
  int32_t frame;
  int32_t width, height;
};

TEST(ExchangeGuard, RequestsTheRunCannotAnswerReachNoHostAndLeaveTheBuffer) {
  GuardedRun run;
  ASSERT_TRUE(run.complete());
  GuardedServer server(run);
  const UnanswerableCase cases[] = {
      {"frame past the end", kFrames, kWidth, kHeight},
      {"negative frame", -1, kWidth, kHeight},
      {"narrower frames", 2, kWidth / 2, kHeight},
      {"taller frames", 2, kWidth, kHeight + 1},
      // The same byte count: only the shape tells it from the run's frames.
      {"transposed frames", 2, kHeight, kWidth},
  };
  for (const UnanswerableCase &c : cases) {
    SCOPED_TRACE(c.name);
    fetchCount = 0;
    ClientRequest request{c.frame, c.width, c.height};
    ASSERT_TRUE(Join(Start(&request)));
    EXPECT_TRUE(request.unchanged());
    EXPECT_EQ(fetchCount, 0);
  }
  ClientRequest answerable{kFrames - 1};
  ASSERT_TRUE(Join(Start(&answerable)));
  EXPECT_TRUE(answerable.exact());
}

DWORD WINAPI TakeMutexAndEnd(LPVOID) {
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, ProductExchangeNames().mutex);
  if (mutex) WaitForSingleObject(mutex, 0);
  return 0;  // ends owning it: the mutex is abandoned
}

TEST(ExchangeGuard, ClientAfterAnAbandonedMutexIsServed) {
  GuardedRun run;
  ASSERT_TRUE(run.complete());
  GuardedServer server(run);
  ASSERT_TRUE(Join(CreateThread(nullptr, 0, &TakeMutexAndEnd, nullptr, 0, nullptr)));
  for (int32_t frame : {4, 5}) {
    ClientRequest request{frame};
    ASSERT_TRUE(Join(Start(&request)));
    EXPECT_TRUE(request.exact()) << frame;
  }
}

TEST(ExchangeGuard, SerialNumbersGoRoundTheirRange) {
  GuardedRun run;
  ASSERT_TRUE(run.complete());
  GuardedServer server(run);
  for (int32_t last : {int32_t(0x7FFFFFFF), int32_t(-1)}) {
    kernel::Store(&run.guard->replySerial, last);
    kernel::Store(&run.guard->requestSerial, last);
    ClientRequest request{6};
    ASSERT_TRUE(Join(Start(&request)));
    EXPECT_TRUE(request.exact()) << "after " << last;
    EXPECT_EQ(kernel::Load(&run.guard->replySerial), NextSerial(last));
  }
}

// Waits until a client's numbered request is pending.
bool RequestPending(const ExchangeGuard *guard, DWORD milliseconds) {
  for (const DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(1))
    if (kernel::Load(&guard->requestSerial) != kernel::Load(&guard->replySerial)) return true;
  return false;
}

TEST(ExchangeGuard, RequestPendingAcrossARunBoundaryIsAnsweredByTheNextRun) {
  // The first run is one of a build that neither stamps its run nor wakes its
  // clients when it ends, so the client in the other process still waits
  // when the next run starts.
  GuardedRun run;
  ASSERT_TRUE(run.complete());
  kernel::Store(&run.guard->serving, kServingUnstamped);
  ChildProcess client(ProgramCommand("exchange_peer.exe") + " replies " + std::to_string(kWidth) +
                          " " + std::to_string(kHeight) + " 7",
                      true);
  ASSERT_TRUE(RequestPending(run.guard, ScaledWait(30000))) << client.output();
  kernel::Store(&run.guard->serving, kNotServing);

  // The next run starts on the same objects; starting withdraws the pending
  // request and wakes its client, which asks the new run.
  StartServing(run.server, kernel::CurrentProcess());
  GuardedServer server(run);
  ASSERT_TRUE(client.wait(ScaledWait(30000)));
  EXPECT_EQ(client.exitCode(), 0u) << client.output();
  EXPECT_NE(client.output().find("frame 7: delivered exact"), std::string::npos) << client.output();
}

TEST(ExchangeGuard, EndedRunIsNotAskedAtAll) {
  GuardedRun run;
  ASSERT_TRUE(run.complete());
  StopServing(run.server);
  ClientRequest request{1};
  ASSERT_TRUE(Join(Start(&request)));
  EXPECT_TRUE(request.unchanged());
  for (KernelObject event : {run.server.commandEvent, run.server.requestEvent})
    EXPECT_NE(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0))
        << "a request was made to a run that has ended";
}

}  // namespace
