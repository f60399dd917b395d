/*
 * Times each step of the plain handshake between a client and a serving role, with a timestamp
 * around every call. MeasureSteps creates the control block and a second named mapping, starts the
 * probe-serve role, and then sends warm-up requests followed by the measured ones. Each request
 * takes the mutex, writes a token, resets finish, sets command, waits for finish, copies the image
 * out and releases the mutex. The two wake-up steps subtract a timestamp the other process stored
 * in ProbeShared just before signalling, so NowSeconds must give comparable readings in both
 * processes. On stop, the role writes its step medians into the mapping, and the client takes
 * those for the steps it has no samples of.
 */
#include "step_probe.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "exchange_objects.h"
#include "frame_image.h"
#include "prepared_frames.h"
#include "roles.h"

namespace {

// Tokens cycle 0..3 and name one of the role's prepared frames.
constexpr int32_t kPreparedFrames = 4;
constexpr int kWarmUpFrames = 20;
// The cap on samples per step; add drops any beyond it.
constexpr int kMaxFrames = 20000;

// Shared between the two processes, in the control block's name space.
struct ProbeShared {
  // Written by the client just before SetEvent(command) and read by the role on waking. volatile
  // makes every access go to memory.
  volatile double clientBeforeSetCommand;
  volatile double serverBeforeSetFinish;
  double serverMedians[kProbeSteps];
};

constexpr char kProbeName[] = "ZvBenchProbe";

// The parent creates the mapping and the role opens the existing one. A failed create or open
// returns null, and a view size of 0 maps the whole section.
ProbeShared *MapProbe(HANDLE *mapping, bool create) {
  *mapping = create ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         sizeof(ProbeShared), kProbeName)
                    : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kProbeName);
  if (!*mapping) return nullptr;
  return static_cast<ProbeShared *>(MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
}

struct StepSamples {
  std::vector<double> step[kProbeSteps];
  // Reserves the cap up front, so pushes within the cap do not reallocate while timing.
  StepSamples() {
    for (auto &samples : step) samples.reserve(kMaxFrames);
  }
  void add(int index, double seconds) {
    if (step[index].size() < kMaxFrames) step[index].push_back(seconds);
  }
};

}  // namespace

// step must lie in 0..kProbeSteps-1; it is not range-checked.
const char *ProbeStepName(int step) {
  static const char *const names[kProbeSteps] = {
      "client: wait on the mutex",   "client: ResetEvent(finish)",     "client: SetEvent(command)",
      "command set -> server awake", "server: ResetEvent(command)",    "server: host callback",
      "server: newer-request check", "server: copy into the region",   "server: SetEvent(finish)",
      "finish set -> client awake",  "client: copy out of the region", "client: ReleaseMutex",
      "client: whole request",
  };
  return names[step];
}

int RunProbeServeRole(int32_t width, int32_t height, int guard) {
  Control *control = OpenControl();
  HANDLE probeMapping;
  ProbeShared *shared = MapProbe(&probeMapping, false);
  if (!control || !shared) return 1;
  const PreparedFrames frames = PrepareFrames(width, height, kPreparedFrames);
  ExchangeServer objects;
  RunShape shape;
  shape.width = width;
  shape.height = height;
  // The objects are always made for the plain handshake. The guard tested below is the probe's own
  // check for a newer command.
  if (CreateExchangeObjects(&objects, shape, ExchangeGuarding::kPlainOnly) != ExchangeSetup::kReady)
    return 1;
  static StepSamples samples;
  const uint32_t bytes = uint32_t(FrameImageSize(width, height));
  int served = 0;
  // Set only once the objects exist, because the parent opens them as soon as it sees ready.
  control->ready = 1;
  while (!control->stop) {
    // The finite wait lets the loop recheck stop when no command comes.
    if (WaitForSingleObject(objects.commandEvent, kServerPollMs) != WAIT_OBJECT_0) continue;
    const double awake = NowSeconds();
    ResetEvent(objects.commandEvent);
    const double reset = NowSeconds();
    const void *image = frames.image(ReadFrameToken(objects.view));
    const double fetched = NowSeconds();
    bool newer = false;
    if (guard) newer = WaitForSingleObject(objects.commandEvent, 0) == WAIT_OBJECT_0;
    const double guarded = NowSeconds();
    // A skipped turn neither counts as served nor adds samples.
    if (newer) continue;
    std::memcpy(objects.view, image, bytes);
    const double copied = NowSeconds();
    shared->serverBeforeSetFinish = copied;
    SetEvent(objects.finishEvent);
    const double set = NowSeconds();
    // The first 20 served frames are warm-up and are not sampled.
    if (++served <= kWarmUpFrames) continue;
    // This spans both processes: the role's wake time minus the client's timestamp taken just
    // before SetEvent.
    samples.add(kProbeCommandToWake, awake - shared->clientBeforeSetCommand);
    samples.add(kProbeResetCommand, reset - awake);
    samples.add(kProbeFetch, fetched - reset);
    samples.add(kProbeGuard, guarded - fetched);
    samples.add(kProbeCopyIn, copied - guarded);
    samples.add(kProbeSetFinish, set - copied);
  }
  // The medians are written before done is set, since the parent reads them once it sees done.
  for (int step = 0; step < kProbeSteps; ++step)
    shared->serverMedians[step] = Summarize(samples.step[step]).median;
  CloseExchangeObjects(&objects);
  control->done = 1;
  return 0;
}

ProbeRun MeasureSteps(int32_t width, int32_t height, bool guard, int frames) {
  ProbeRun run;
  HANDLE controlMapping, probeMapping;
  Control *control = CreateControl(&controlMapping);
  ProbeShared *shared = MapProbe(&probeMapping, true);
  char arguments[64];
  std::snprintf(arguments, sizeof arguments, "probe-serve %d %d %d", width, height, guard ? 1 : 0);
  HANDLE role = StartRole(arguments);
  ExchangeClient objects;
  // The objects are opened only if the role started and reported ready within 60 s.
  if (role && WaitForFlag(&control->ready, 60000)) objects = OpenExchangeObjects();
  if (objects.complete()) {
    const int32_t bytes = FrameImageSize(width, height);
    std::vector<uint8_t> output(static_cast<size_t>(bytes));
    // Static, so the reserved vectors are reused across calls; they are cleared first.
    static StepSamples samples;
    for (auto &step : samples.step) step.clear();
    run.ok = true;
    for (int i = 0; i < kWarmUpFrames + frames; ++i) {
      const int32_t token = i % kPreparedFrames;
      const double start = NowSeconds();
      if (WaitForSingleObject(objects.mutex, INFINITE) != WAIT_OBJECT_0) {
        run.ok = false;
        break;
      }
      const double claimed = NowSeconds();
      // The token goes into the first 4 bytes of the view, where the role reads it with
      // ReadFrameToken.
      std::memcpy(objects.view, &token, 4);
      // Finish is reset before command is set, so a finish left set from the last turn cannot
      // satisfy this wait.
      ResetEvent(objects.finishEvent);
      const double reset = NowSeconds();
      // Stored before SetEvent, so the role's wake-up step includes the cost of SetEvent itself.
      shared->clientBeforeSetCommand = reset;
      SetEvent(objects.commandEvent);
      const double set = NowSeconds();
      const bool answered =
          WaitForSingleObject(objects.finishEvent, kClientReplyTimeoutMs) == WAIT_OBJECT_0;
      const double awake = NowSeconds();
      if (answered) std::memcpy(output.data(), objects.view, size_t(bytes));
      const double copied = NowSeconds();
      ReleaseMutex(objects.mutex);
      const double released = NowSeconds();
      // A missing reply marks the run as failed but the loop goes on. A failed mutex wait ends it.
      if (!answered) run.ok = false;
      if (i < kWarmUpFrames) continue;
      samples.add(kProbeMutexWait, claimed - start);
      samples.add(kProbeResetFinish, reset - claimed);
      samples.add(kProbeSetCommand, set - reset);
      samples.add(kProbeFinishToWake, awake - shared->serverBeforeSetFinish);
      samples.add(kProbeCopyOut, copied - awake);
      samples.add(kProbeReleaseMutex, released - copied);
      samples.add(kProbeRoundTrip, released - start);
    }
    control->stop = 1;
    WaitForFlag(&control->done, 5000);
    // Client steps come from this side's samples. The role's steps, whose vectors stay empty here,
    // come from the medians it wrote.
    for (int step = 0; step < kProbeSteps; ++step)
      run.medianSeconds[step] = samples.step[step].empty() ? shared->serverMedians[step]
                                                           : Summarize(samples.step[step]).median;
  }
  // Stop and cleanup also run when the role never became ready.
  control->stop = 1;
  EndRole(role, 5000);
  CloseExchangeObjects(&objects);
  UnmapViewOfFile(shared);
  CloseHandle(probeMapping);
  UnmapViewOfFile(control);
  CloseHandle(controlMapping);
  return run;
}
