#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exchange_objects.h"
#include "frame_copy.h"
#include "frame_image.h"
#include "frame_server_thread.h"
#include "scoped_exchange.h"
#include "test_support.h"

namespace {

struct SizeCase {
  int32_t width, height, rowBytes, bytes;
};

TEST(FrameImageSize, RowsArePaddedToFourBytes) {
  const SizeCase cases[] = {
      {1, 1, 4, 4},
      {2, 1, 8, 8},
      {3, 1, 12, 12},
      {4, 1, 12, 12},
      {5, 1, 16, 16},
      {7, 2, 24, 48},
      {10, 10, 32, 320},
      {0, 1, 0, 0},
      {0, 480, 0, 0},
      {1920, 1080, 5760, 6220800},
      {1366, 768, 4100, 3148800},
      // Wrapped as 32-bit Windows computes it: 3 * width + 3 past 2^31.
      {715827883, 1, -2147483644, -2147483644},
  };
  for (const SizeCase &c : cases) {
    EXPECT_EQ(FrameRowSize(c.width), c.rowBytes) << c.width;
    EXPECT_EQ(FrameImageSize(c.width, c.height), c.bytes) << c.width << " x " << c.height;
  }
}

TEST(FrameToken, IsLittleEndian) {
  unsigned char bytes[4];
  WriteFrameToken(bytes, 258);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0x00);
  EXPECT_EQ(ReadFrameToken(bytes), 258);
}

constexpr uint8_t kUntouched = 0xA5;
constexpr DWORD kProcessBound = 60000;

// One client request from this process; the output starts as kUntouched.
std::vector<uint8_t> Request(ExchangeClient &client, int32_t frame, int32_t width, int32_t height,
                             FrameReply *reply = nullptr) {
  std::vector<uint8_t> output(size_t(FrameImageSize(width, height)), kUntouched);
  const FrameReply got = RequestFrameCopy(client, RequestOf(frame, width, height), output.data());
  if (reply) *reply = got;
  return output;
}

bool Untouched(const std::vector<uint8_t> &output) {
  for (uint8_t byte : output)
    if (byte != kUntouched) return false;
  return true;
}

DWORD WINAPI TakeMutexOnce(LPVOID mutex) {
  if (WaitForSingleObject(HANDLE(mutex), 1000) != WAIT_OBJECT_0) return 1;
  ReleaseMutex(HANDLE(mutex));
  return 0;
}

DWORD WINAPI TakeMutexAndDie(LPVOID mutex) {
  return WaitForSingleObject(HANDLE(mutex), 1000) == WAIT_OBJECT_0 ? 0 : 1;
}

// True when a thread other than the caller can take the mutex within a second.
bool MutexFreeForOthers(HANDLE mutex) {
  HANDLE thread = CreateThread(nullptr, 0, &TakeMutexOnce, mutex, 0, nullptr);
  DWORD code = 1;
  if (WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0) GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code == 0;
}

const char *PeerMode(ExchangeGuarding guarding) {
  return guarding == ExchangeGuarding::kGuarded ? " server " : " plain-server ";
}

// The peer program serving test frames in a process of its own.
class PeerServer {
 public:
  PeerServer(ExchangeGuarding guarding, int32_t width, int32_t height,
             const std::string &slowFrame = "")
      : ready_(UniqueObjectName("zvready")),
        stop_(UniqueObjectName("zvstop")),
        readyEvent_(CreateEventA(nullptr, TRUE, FALSE, ready_.c_str())),
        stopEvent_(CreateEventA(nullptr, TRUE, FALSE, stop_.c_str())),
        process_(ProgramCommand("exchange_peer.exe") + PeerMode(guarding) + std::to_string(width) +
                 " " + std::to_string(height) + " " + ready_ + " " + stop_ + " " + slowFrame) {}
  ~PeerServer() {
    stop();
    CloseHandle(readyEvent_);
    CloseHandle(stopEvent_);
  }
  bool waitReady() { return WaitForSingleObject(readyEvent_, kProcessBound) == WAIT_OBJECT_0; }
  bool stop() {
    SetEvent(stopEvent_);
    return process_.wait(kProcessBound) && process_.exitCode() == 0;
  }

 private:
  std::string ready_, stop_;
  HANDLE readyEvent_, stopEvent_;
  ChildProcess process_;
};

const ExchangeGuarding kBothHandshakes[] = {ExchangeGuarding::kGuarded,
                                            ExchangeGuarding::kPlainOnly};

TEST(Exchange, ClientReceivesFramesOfAServerProcessBitExact) {
  const int32_t width = 37, height = 11;  // rows of 111 bytes padded to 112
  const TestProject project = ServedProject(width, height);
  for (ExchangeGuarding guarding : kBothHandshakes) {
    SCOPED_TRACE(GuardingName(guarding));
    PeerServer server(guarding, width, height);
    ASSERT_TRUE(server.waitReady());
    ScopedClient client;
    ASSERT_TRUE(client.client.complete());
    for (int32_t frame : {0, 258, 7, 0}) {
      FrameReply reply = kFrameRefused;
      const std::vector<uint8_t> image = Request(client.client, frame, width, height, &reply);
      EXPECT_EQ(reply, kFrameDelivered);
      EXPECT_TRUE(IsTestFrame(project, frame, image.data()))
          << "asked for " << frame << ", got " << FoundTestFrame(project, image.data());
    }
    EXPECT_TRUE(server.stop());
  }
}

TEST(Exchange, ServerThreadAnswersClientProcess) {
  const int32_t width = 64, height = 48;
  const TestProject project = ServedProject(width, height);
  for (ExchangeGuarding guarding : kBothHandshakes) {
    SCOPED_TRACE(GuardingName(guarding));
    ScopedServer run(ShapeOf(project), guarding);
    ASSERT_TRUE(run.ready());
    FrameServerThread server(run.server, project);
    // No frame follows the one before it: nothing is rendered ahead, and
    // each request reaches the host once.
    ChildProcess client(ProgramCommand("exchange_peer.exe") + " client 64 48 0,2,299,12345", true);
    ASSERT_TRUE(client.wait(kProcessBound));
    EXPECT_EQ(client.exitCode(), 0u) << client.output();
    EXPECT_EQ(server.framesFetched(), 4);
  }
}

struct NoServerCase {
  ExchangeGuarding guarding;
  FrameReply reply;
  bool tokenInRegion;  // the plain handshake writes the token into slot 0
};

TEST(Exchange, ClientWithoutServerTimesOutAndLeavesEverythingAsItWas) {
  const int32_t width = 8, height = 4;
  const int32_t bytes = FrameImageSize(width, height);
  const NoServerCase cases[] = {
      // The run is this process's, alive but never serving: the client
      // gives up at its cap, guarded or not.
      {ExchangeGuarding::kGuarded, kFrameCapReached, false},
      {ExchangeGuarding::kPlainOnly, kFrameCapReached, true},
  };
  for (const NoServerCase &c : cases) {
    SCOPED_TRACE(GuardingName(c.guarding));
    ScopedServer run(ShapeOf(ServedProject(width, height)), c.guarding);
    ASSERT_TRUE(run.ready());
    ScopedClient client;
    ASSERT_TRUE(client.client.complete());
    client.client.hostWaitCapMs = 1000;
    uint8_t *region = run.server.view;
    std::memset(region, 0x11, size_t(bytes));

    FrameReply reply = kFrameDelivered;
    const std::vector<uint8_t> output = Request(client.client, 258, width, height, &reply);

    EXPECT_EQ(reply, c.reply);
    EXPECT_TRUE(Untouched(output));
    const uint8_t request[4] = {0x02, 0x01, 0x00, 0x00};
    if (c.tokenInRegion) {
      EXPECT_EQ(std::memcmp(region, request, 4), 0);
    }
    for (int32_t i = 4; i < bytes; ++i)
      ASSERT_EQ(region[i], 0x11) << "the request wrote beyond its token at " << i;
    EXPECT_TRUE(MutexFreeForOthers(client.client.mutex));
  }
}

TEST(Exchange, TwoClientProcessesNeverReceiveEachOthersFrame) {
  const int32_t width = 40, height = 30;
  const TestProject project = ServedProject(width, height);
  for (ExchangeGuarding guarding : kBothHandshakes) {
    SCOPED_TRACE(GuardingName(guarding));
    ScopedServer run(ShapeOf(project), guarding);
    ASSERT_TRUE(run.ready());
    FrameServerThread server(run.server, project);
    const std::string peer = ProgramCommand("exchange_peer.exe") + " client 40 30 ";
    ChildProcess even(peer + "0,2,4,6,8,10,12,14 5", true);
    ChildProcess odd(peer + "1,3,5,7,9,11,13,15 5", true);
    ASSERT_TRUE(even.wait(kProcessBound));
    ASSERT_TRUE(odd.wait(kProcessBound));
    EXPECT_EQ(even.exitCode(), 0u) << even.output();
    EXPECT_EQ(odd.exitCode(), 0u) << odd.output();
    // The plain handshake renders each request once; a guarded run may also
    // render ahead when the two readers' frames happen to follow each other.
    if (guarding == ExchangeGuarding::kPlainOnly) {
      EXPECT_EQ(server.framesFetched(), 80);
    }
  }
}

struct LateCase {
  ExchangeGuarding guarding;
  FrameReply slowReply;
  bool slowDelivered;
};

TEST(Exchange, LateReplyIsNotTakenForTheNextRequest) {
  // The host takes 3 s for frame 1, longer than the plain time-out. A client
  // waits for it, guarded or not, and gets frame 1 itself; its next request
  // gets its own frame, never the late one.
  const int32_t width = 16, height = 16;
  const TestProject project = ServedProject(width, height);
  const LateCase cases[] = {
      {ExchangeGuarding::kGuarded, kFrameDelivered, true},
      {ExchangeGuarding::kPlainOnly, kFrameDelivered, true},
  };
  for (const LateCase &c : cases) {
    SCOPED_TRACE(GuardingName(c.guarding));
    PeerServer server(c.guarding, width, height, "1 3000");
    ASSERT_TRUE(server.waitReady());
    ScopedClient client;
    ASSERT_TRUE(client.client.complete());

    FrameReply reply = kFrameRefused;
    const std::vector<uint8_t> slow = Request(client.client, 1, width, height, &reply);
    EXPECT_EQ(reply, c.slowReply);
    EXPECT_TRUE(c.slowDelivered ? IsTestFrame(project, 1, slow.data()) : Untouched(slow));
    const std::vector<uint8_t> next = Request(client.client, 2, width, height, &reply);
    EXPECT_EQ(reply, kFrameDelivered);
    EXPECT_TRUE(IsTestFrame(project, 2, next.data()))
        << "got frame " << FoundTestFrame(project, next.data());
    EXPECT_TRUE(server.stop());
  }
}

struct NullFrameCase {
  ExchangeGuarding guarding;
  FrameReply reply;
  FrameReply sameClientAgain;  // its next request, for a frame the host has
};

TEST(Exchange, NullFrameFromHostIsNotAnswered) {
  const int32_t width = 16, height = 8;
  const TestProject project = ServedProject(width, height);
  const NullFrameCase cases[] = {
      {ExchangeGuarding::kGuarded, kFrameRefused, kFrameDelivered},
      // The plain handshake has no word for "no image": its client waits its
      // cap, and then asks that server no more, since a reply that came late
      // would be taken for its next request's. Another client still asks.
      {ExchangeGuarding::kPlainOnly, kFrameCapReached, kFrameCapReached},
  };
  for (const NullFrameCase &c : cases) {
    SCOPED_TRACE(GuardingName(c.guarding));
    ScopedServer run(ShapeOf(project), c.guarding);
    ASSERT_TRUE(run.ready());
    FrameServerThread server(run.server, project, 5);
    ScopedClient client;
    ASSERT_TRUE(client.client.complete());
    client.client.hostWaitCapMs = 1000;

    FrameReply reply = kFrameDelivered;
    EXPECT_TRUE(Untouched(Request(client.client, 5, width, height, &reply)));
    EXPECT_EQ(reply, c.reply);
    std::vector<uint8_t> after = Request(client.client, 6, width, height, &reply);
    EXPECT_EQ(reply, c.sameClientAgain);
    EXPECT_EQ(IsTestFrame(project, 6, after.data()), c.sameClientAgain == kFrameDelivered);
    ScopedClient other;
    ASSERT_TRUE(other.client.complete());
    after = Request(other.client, 6, width, height, &reply);
    EXPECT_EQ(reply, kFrameDelivered);
    EXPECT_TRUE(IsTestFrame(project, 6, after.data()));
  }
}

TEST(Exchange, AbandonedMutexIsHandedOnWithoutARequestByAPlainClient) {
  // About the plain handshake: a plain server may still answer the dead
  // client's request, so the next plain client makes none. (A guarded
  // client's request carries its own number: guard_test serves it.)
  const int32_t width = 4, height = 4;
  const int32_t bytes = FrameImageSize(width, height);
  ScopedServer run(ShapeOf(ServedProject(width, height)), ExchangeGuarding::kPlainOnly);
  ASSERT_TRUE(run.ready());
  ScopedClient client;
  ASSERT_TRUE(client.client.complete());
  HANDLE dead = CreateThread(nullptr, 0, &TakeMutexAndDie, client.client.mutex, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(dead, 5000), DWORD(WAIT_OBJECT_0));
  CloseHandle(dead);
  uint8_t *region = run.server.view;
  std::memset(region, 0x22, size_t(bytes));

  FrameReply reply = kFrameDelivered;
  EXPECT_TRUE(Untouched(Request(client.client, 9, width, height, &reply)));
  EXPECT_EQ(reply, kFrameUnanswered);

  EXPECT_EQ(region[0], 0x22) << "no request may be written after an abandoned claim";
  EXPECT_EQ(WaitForSingleObject(run.server.commandEvent, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(MutexFreeForOthers(client.client.mutex));
}

}  // namespace
