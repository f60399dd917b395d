// The randomized sweep over DriverProc of the built Zelvanoor.vcm. A crash ends
// the program with the seed and the case printed; ZELVANOOR_FUZZ_SEED replays it.
#include <gtest/gtest.h>

#include <cstdio>

#include "codec_fixture.h"
#include "fuzz_crash_report.h"
#include "fuzz_driver_sweep.h"
#include "fuzz_output_formats.h"
#include "fuzz_plugin_run.h"
#include "fuzz_random.h"
#include "test_host.h"
#include "test_support.h"

namespace {

constexpr int kIterations = 20000;
constexpr int kInstancesOfEachKind = 3;

// The sweep reached the fetch in every format the codec offers, not only the
// refusals in front of it.
void ExpectEveryFormatDecoded(const DriverSweep &sweep) {
  std::printf("frames checked per format:");
  // A count of zero for an offered format means the sweep only reached the refusals in front of
  // the fetch.
  for (const OutputFormat *format : OfferedFormats()) {
    std::printf(" %s %d", format->name, sweep.framesIn(format->id));
    EXPECT_GT(sweep.framesIn(format->id), 0) << "no frame decoded in " << format->name;
  }
  std::printf("\n");
}

std::vector<DWORD_PTR> OpenInstances(DRIVERPROC proc) {
  std::vector<DWORD_PTR> ids;
  for (int i = 0; i < kInstancesOfEachKind; ++i) {
    // Opens with driver id 0 and both parameters 0; a refused open returns 0 and is dropped, so
    // fewer than three ids can come back.
    const DWORD_PTR id = DWORD_PTR(proc(0, nullptr, DRV_OPEN, 0, 0));
    if (id) ids.push_back(id);
  }
  return ids;
}

TEST(DriverSweep, SurvivesRandomMessagesAndArguments) {
  InstallCrashReport();
  const uint32_t seed = FuzzSeed();
  std::printf("sweep seed 0x%08X (ZELVANOOR_FUZZ_SEED replays it), %d calls\n", seed, kIterations);
  std::fflush(stdout);
  const DRIVERPROC proc = LoadCodecDriverProc();
  ASSERT_NE(proc, nullptr);
  ASSERT_TRUE(NoExchangeObjects()) << "another run holds the exchange objects";

  // Unconnected instances first: they open while nothing serves.
  std::vector<DWORD_PTR> unconnected = OpenInstances(proc);
  // The sweep needs the full set of each kind, so a refused open ends the test here.
  ASSERT_EQ(unconnected.size(), size_t(kInstancesOfEachKind));
  // The unconnected set was opened before this run started serving, and the connected set is
  // opened only after run.ok().
  ServingRun run(kRegionWidth, kRegionHeight, ExchangeGuarding::kGuarded, kServedFrames);
  ASSERT_TRUE(run.ok());
  std::vector<DWORD_PTR> connected = OpenInstances(proc);
  ASSERT_EQ(connected.size(), size_t(kInstancesOfEachKind));

  // The sweep takes over both id lists; closeAll ends them, including any it opened itself.
  DriverSweep sweep(proc, seed, std::move(unconnected), std::move(connected), run.project());
  sweep.run(kIterations);
  sweep.closeAll();
  std::printf("frames fetched and checked: %d; frames the serving side was asked for: %u\n",
              sweep.fetchesAnswered(), unsigned(run.requests().size()));
  ExpectEveryFormatDecoded(sweep);
}

TEST(DriverSweep, SurvivesRandomMessagesWhileThePluginServes) {
  InstallCrashReport();
  // Adding 1 makes this test draw a different sequence from the same base seed.
  const uint32_t seed = FuzzSeed() + 1;
  std::printf("sweep seed 0x%08X against the plug-in, %d calls\n", seed, kIterations);
  std::fflush(stdout);
  const DRIVERPROC proc = LoadCodecDriverProc();
  ASSERT_NE(proc, nullptr);
  ASSERT_TRUE(NoExchangeObjects()) << "another run holds the exchange objects";
  std::vector<DWORD_PTR> unconnected = OpenInstances(proc);

  TempFolder folder;
  ServingPlugin run(kRegionWidth, kRegionHeight, kServedFrames, folder.file("served.avi"));
  const bool serving = run.serving();
  if (serving) {
    DriverSweep sweep(proc, seed, std::move(unconnected), OpenInstances(proc), TestHostProject());
    sweep.run(kIterations);
    sweep.closeAll();
    std::printf("frames fetched and checked: %d; frames the host was asked for: %u\n",
                sweep.fetchesAnswered(), unsigned(TestHostRecord().fetchedFrames.size()));
    ExpectEveryFormatDecoded(sweep);
  } else {
    // No sweep took these ids, so they are closed here.
    for (DWORD_PTR id : unconnected) proc(id, nullptr, DRV_CLOSE, 0, 0);
  }
  EXPECT_TRUE(serving) << "the plug-in did not start serving";
  // Expects RunOutput to return 1 once told to stop; -1 means the thread did not end within its
  // wait.
  EXPECT_EQ(run.stop(), 1);
  // Every frame the host was asked for must lie in the served range, 0 to kServedFrames - 1.
  for (int32_t frame : TestHostRecord().fetchedFrames)
    EXPECT_TRUE(frame >= 0 && frame < kServedFrames) << "the host was asked for frame " << frame;
}

}  // namespace
