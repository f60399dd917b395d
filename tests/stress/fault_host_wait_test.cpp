// A client in another process waits for a frame while the reference host is
// slow, dies, is stuck or ends its run. The client waits as long as the host
// works on the frame, and hears at once, as a failure, when it cannot have it:
// never a delivered frame that is wrong, never a failure that comes late.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exchange_guard.h"
#include "exchange_objects.h"
#include "fault_setup.h"

namespace {

constexpr int kFrames = 60;

// One line of the exchange_peer client: one request and what came of it.
struct Answer {
  int frame = -1;
  std::string result;   // delivered, refused, run-ended, host-gone, cap-reached, ...
  std::string content;  // exact, unchanged, black, wrong-N
  DWORD at = 0;         // GetTickCount when the answer came
  DWORD took = 0;
};

std::vector<Answer> ParseAnswers(const std::string &output) {
  std::vector<Answer> answers;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    Answer a;
    char result[32], content[32];
    unsigned long at, took;
    if (std::sscanf(line.c_str(), "frame %d: %31s %31s at %lu after %lu ms", &a.frame, result,
                    content, &at, &took) != 5)
      continue;
    a.result = result;
    a.content = content;
    a.at = DWORD(at);
    a.took = DWORD(took);
    answers.push_back(a);
  }
  return answers;
}

// The host's wait cap for the processes started while it lives.
class ScopedHostWaitCap {
 public:
  explicit ScopedHostWaitCap(const char *seconds) {
    if (*seconds) SetEnvironmentVariableA(kHostWaitVariable, seconds);
  }
  ~ScopedHostWaitCap() { SetEnvironmentVariableA(kHostWaitVariable, nullptr); }
};

enum class Fault {
  kNone,
  kKillWhileRendering,  // kill the host while it renders faultFrame
  kStopWhileReading,    // end the run once faultFrame was delivered
  kKillAtEnd,           // the host never finishes: kill it once the client is through
};

struct HostWaitCase {
  const char *name;
  const char *hostOptions;
  const char *clientArguments;  // frames (ranges allowed), rounds, pause per frame in ms
  const char *capSeconds;       // ZELVANOOR_HOST_WAIT_SECONDS, "" for the default
  Fault fault;
  int faultFrame;
  const char *failure;       // the first frame not delivered says this; null: none fails
  DWORD slowestAtLeastMs;    // the longest request took at least this
  DWORD failureAfterKillMs;  // the failure came within this of the kill (0: not checked)
  DWORD failureTook[2];      // the failing request took this long, at least and at most
};

// Polls the guard until the request for `frame` is pending: the host, which
// picks a request up within one turn, renders it.
bool WaitForPendingRequest(int frame, DWORD milliseconds) {
  ExchangeClient objects = OpenExchangeObjects();
  const ExchangeGuard *guard = UsableGuard(objects.guardView);
  bool pending = false;
  for (const DWORD start = GetTickCount(); guard && GetTickCount() - start < milliseconds;
       Sleep(5)) {
    if (kernel::Load(&guard->requestToken) == frame &&
        kernel::Load(&guard->requestSerial) != kernel::Load(&guard->replySerial)) {
      pending = true;
      break;
    }
  }
  CloseExchangeObjects(&objects);
  return pending;
}

bool Delivered(const std::string &output, int frame) {
  for (const Answer &a : ParseAnswers(output))
    if (a.frame == frame && a.result == "delivered") return true;
  return false;
}

std::string Describe(const HostWaitCase &c, ChildProcess &client, ServingHost &host) {
  return std::string(c.name) + "\nclient:\n" + client.output() + "\nhost:\n" + host.log();
}

void RunCase(const HostWaitCase &c) {
  SCOPED_TRACE(c.name);
  ASSERT_FALSE(CodecRegistered()) << "a run is still registered";
  TempFolder folder;
  auto host = StartHost(folder, "wait.avi", kFrames, c.hostOptions);
  ASSERT_TRUE(host->ready()) << host->log();
  ScopedHostWaitCap cap(c.capSeconds);
  ChildProcess client(ProgramCommand("exchange_peer.exe") + " replies " +
                          std::to_string(kFaultWidth) + " " + std::to_string(kFaultHeight) + " " +
                          c.clientArguments,
                      true);
  ASSERT_TRUE(client.started());

  DWORD killedAt = 0;
  if (c.fault == Fault::kKillWhileRendering) {
    ASSERT_TRUE(WaitForPendingRequest(c.faultFrame, ScaledWait(30000))) << client.output();
    Sleep(300);  // well inside the render
    killedAt = GetTickCount();
    host->kill();
    RemoveStaleCodecRegistration();
  } else if (c.fault == Fault::kStopWhileReading) {
    for (const DWORD start = GetTickCount();
         !Delivered(client.output(), c.faultFrame) && GetTickCount() - start < ScaledWait(30000);)
      Sleep(5);
    ASSERT_TRUE(host->stop()) << Describe(c, client, *host);
  }
  const bool ended = client.wait(ScaledWait(90000));
  if (c.fault == Fault::kKillAtEnd) {
    host->kill();
    RemoveStaleCodecRegistration();
  } else if (c.fault == Fault::kNone) {
    EXPECT_TRUE(host->stop()) << host->log();
  }
  ASSERT_TRUE(ended) << Describe(c, client, *host);

  const std::vector<Answer> answers = ParseAnswers(client.output());
  ASSERT_FALSE(answers.empty()) << Describe(c, client, *host);
  const auto firstFailure = std::find_if(answers.begin(), answers.end(),
                                         [](const Answer &a) { return a.result != "delivered"; });
  DWORD slowest = 0;
  for (auto a = answers.begin(); a != answers.end(); ++a) {
    slowest = std::max(slowest, a->took);
    const bool failed = a >= firstFailure;
    if (!failed) {
      EXPECT_EQ(a->content, "exact") << "frame " << a->frame << "\n" << Describe(c, client, *host);
      continue;
    }
    // A failure leaves the buffer to the caller, and later ones come at once.
    EXPECT_NE(a->result, "delivered") << "delivered after a failure: frame " << a->frame;
    EXPECT_NE(a->result, "unanswered") << "frame " << a->frame;
    EXPECT_EQ(a->content, "unchanged") << "frame " << a->frame;
    if (a != firstFailure) {
      EXPECT_LT(a->took, ScaledWait(500)) << "frame " << a->frame << "\n" << client.output();
    }
  }
  EXPECT_GE(slowest, c.slowestAtLeastMs) << Describe(c, client, *host);
  if (!c.failure) {
    EXPECT_TRUE(firstFailure == answers.end()) << Describe(c, client, *host);
    return;
  }
  ASSERT_TRUE(firstFailure != answers.end()) << Describe(c, client, *host);
  EXPECT_EQ(firstFailure->result, c.failure) << Describe(c, client, *host);
  EXPECT_GT(firstFailure - answers.begin(), 0) << "the run served nothing before the fault";
  if (c.failureAfterKillMs) {
    EXPECT_LE(firstFailure->at - killedAt, c.failureAfterKillMs) << Describe(c, client, *host);
  }
  EXPECT_GE(firstFailure->took, c.failureTook[0]) << Describe(c, client, *host);
  EXPECT_LE(firstFailure->took, c.failureTook[1]) << Describe(c, client, *host);
}

TEST(HostWait, ClientWaitsForAWorkingHostAndFailsAtOnceOtherwise) {
  const DWORD any[2] = {0, 0xFFFFFFFFu};
  const HostWaitCase cases[] = {
      {"a host that takes 10 s for frame 5",
       "--slow-frame 5 --slow-fetch-ms 10000",
       "4,5,6",
       "",
       Fault::kNone,
       -1,
       nullptr,
       9500,
       0,
       {any[0], any[1]}},
      {"a host killed while it renders frame 3",
       "--slow-frame 3 --slow-fetch-ms 30000",
       "2,3,4",
       "",
       Fault::kKillWhileRendering,
       3,
       "host-gone",
       0,
       ScaledWait(1000),
       {any[0], any[1]}},
      {"a host stuck on frame 3, the cap at 3 s",
       "--slow-frame 3 --slow-fetch-ms 60000",
       "2,3,4",
       "3",
       Fault::kKillAtEnd,
       -1,
       "cap-reached",
       0,
       0,
       {3000, 3000 + ScaledWait(3000)}},
      {"a run that ends while the client reads in order",
       "",
       "0-59 20 5",
       "",
       Fault::kStopWhileReading,
       20,
       "run-ended",
       0,
       0,
       {any[0], any[1]}},
  };
  for (const HostWaitCase &c : cases) RunCase(c);
}

}  // namespace
