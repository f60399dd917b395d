// A host that renders slower than the plain handshake's reply time-out, with
// several clients asking at once: each client waits for its own frame however
// long the host renders, none takes another's reply for its own, and no call
// waits longer than the renders queued before it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fault_setup.h"

namespace {

constexpr int kFrames = 100;
constexpr int kClients = 2;
constexpr int kThreadsPerClient = 2;
constexpr DWORD kRenderMs = 2500;

TEST(SlowHost, LateRepliesNeverReachTheWrongClient) {
  ASSERT_FALSE(CodecRegistered()) << "a run is still registered";
  TempFolder folder;
  const auto host =
      StartHost(folder, "slow.avi", kFrames, "--slow-fetch-ms " + std::to_string(kRenderMs));
  ASSERT_TRUE(host->ready()) << host->log();

  // Every thread of every client asks for frames nobody else asks for.
  NamedEvent start("zvstress-start");
  const char *lists[kClients] = {"--list 20,21,22,23", "--list 40,41,42,43"};
  // A call waits at most for every caller's render, its own included, and for
  // one frame rendered ahead for a caller that read in order.
  const DWORD bound = (kClients * kThreadsPerClient + 1) * kRenderMs + ScaledWait(3000);
  std::vector<std::unique_ptr<StressClient>> clients;
  for (int i = 0; i < kClients; ++i)
    clients.push_back(std::make_unique<StressClient>(
        ClientSource(i ? "" : host->avi(), kFrames) + " --threads " +
        std::to_string(kThreadsPerClient) + " " + lists[i] + " --start-event " + start.name() +
        " --call-bound-ms " + std::to_string(bound)));
  for (auto &c : clients) ASSERT_TRUE(c->waitReady(ClientStartLimit())) << Describe(*c);
  start.set();

  StressCounts total;
  for (auto &c : clients) {
    ExpectCleanEnd(*c, c->finish(ScaledWait(90000)));
    EXPECT_EQ(c->counts().requests, 4) << Describe(*c);
    EXPECT_EQ(c->counts().overBound, 0) << "a call outlasted " << bound << " ms: " << Describe(*c);
    total = SumCounts(total, c->counts());
  }
  std::printf(
      "slow host: %lld requests, %lld served, %lld without image, %lld wrong, "
      "longest call %lld ms\n",
      static_cast<long long>(total.requests), static_cast<long long>(total.served),
      static_cast<long long>(total.noImage), static_cast<long long>(total.wrong),
      static_cast<long long>(total.longestMs));
  ASSERT_TRUE(host->stop()) << host->log();
  EXPECT_EQ(host->exitCode(), 0u) << host->log();
}

}  // namespace
