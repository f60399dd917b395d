// zvstress: a Video for Windows client that loads the frame exchange from
// several threads at once and checks every frame it gets, or takes the
// exchange mutex and keeps it, so that tests can kill a client at the worst
// moments. See kStressUsage for the command line.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "exchange_objects.h"
#include "stress_options.h"
#include "stress_report.h"
#include "stress_source.h"
#include "stress_worker.h"

namespace {

// Exit codes the tests read: 0 a clean run, 1 a wrong frame or a failed call, 2 bad arguments, no
// decompressor or a start event that never came, 3 a thread that did not reach its
// --served-after-phase count.
constexpr int kExitClean = 0;
constexpr int kExitWrong = 1;
constexpr int kExitSetup = 2;
constexpr int kExitPhaseMissed = 3;
// Ten minutes: the longest wait for the exchange mutex in HoldMutex and for the start event in
// BeforeStart.
constexpr DWORD kStartEventLimitMs = 10 * 60 * 1000;

// Prints the reason on stderr and gives the setup exit code, so every caller can return its result
// directly.
int Refuse(const std::string &reason) {
  std::fprintf(stderr, "zvstress: %s\n", reason.c_str());
  return kExitSetup;
}

// Creates the manual-reset event, or opens it when it already exists, then sets it and closes the
// handle. The event stays set for a test waiting on the same name. An empty name sets nothing.
void SetNamedEvent(const std::string &name) {
  if (name.empty()) return;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  if (event) {
    SetEvent(event);
    CloseHandle(event);
  }
}

// Owns the exchange mutex as a client does during its request, and never lets
// go: only the end of the process hands it on, abandoned.
int HoldMutex(const StressOptions &options) {
  // Opening fails when no host has created the mutex.
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, ProductExchangeNames().mutex);
  if (!mutex) return Refuse("no exchange mutex to take (is the host serving?)");
  const DWORD claim = WaitForSingleObject(mutex, kStartEventLimitMs);
  // WAIT_ABANDONED also means the mutex is now owned. A client killed while holding it hands it on
  // this way.
  if (claim != WAIT_OBJECT_0 && claim != WAIT_ABANDONED)
    return Refuse("could not take the exchange mutex");
  std::printf("zvstress: holding the exchange mutex\n");
  std::fflush(stdout);
  SetNamedEvent(options.readyEvent);
  // With --seconds 0 the sleep is infinite, so only killing the process ends the hold.
  Sleep(options.seconds ? options.seconds * 1000u : INFINITE);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return kExitClean;
}

// RunStressThreads calls this once every thread has tried to open its decompressor. Returning
// false makes all threads end without decoding. The ready event is set only when every
// decompressor opened. With a start event named, the run then waits for it, at most ten minutes.
bool BeforeStart(const StressOptions &options, bool allOpened) {
  if (!allOpened) {
    std::fprintf(stderr, "zvstress: no decompressor for the stream (is the host serving?)\n");
    return false;
  }
  SetNamedEvent(options.readyEvent);
  if (options.startEvent.empty()) return true;
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, options.startEvent.c_str());
  const bool started = start && WaitForSingleObject(start, kStartEventLimitMs) == WAIT_OBJECT_0;
  if (start) CloseHandle(start);
  if (!started) std::fprintf(stderr, "zvstress: the start event never came\n");
  return started;
}

StressCounts Sum(const std::vector<StressThreadResult> &results) {
  StressCounts total;
  // The minimum starts at INT64_MAX so that the first thread sets it. With no results it stays 0,
  // and INT64_MAX is never printed.
  total.afterPhaseMin = results.empty() ? 0 : INT64_MAX;
  for (const StressThreadResult &r : results) {
    const StressCounts &c = r.counts;
    total.requests += c.requests;
    total.served += c.served;
    total.noImage += c.noImage;
    total.wrong += c.wrong;
    total.errors += c.errors;
    total.overBound += c.overBound;
    total.afterPhaseMin = std::min(total.afterPhaseMin, c.afterPhaseMin);
    total.longestMs = std::max(total.longestMs, c.longestMs);
  }
  return total;
}

}  // namespace

int main(int argc, char **argv) {
  StressOptions options;
  std::string error;
  // argv + 1 skips the program name.
  if (!ParseStressOptions(argc - 1, argv + 1, &options, &error)) return Refuse(error);
  if (options.help) {
    std::fputs(kStressUsage, stdout);
    return kExitClean;
  }
  // Holding the mutex needs no source and decodes nothing.
  if (options.holdMutex) return HoldMutex(options);

  StressSource source;
  if (!LoadStressSource(options, &source, &error)) return Refuse(error);
  // ParseList refuses negative frames, so this only checks the upper end. A frame at or past the
  // token count would index the decoder's token vector out of range.
  for (int32_t frame : options.list)
    if (size_t(frame) >= source.tokens.size()) return Refuse("a listed frame lies past the end");

  const std::vector<StressThreadResult> results = RunStressThreads(options, source, &BeforeStart);
  // RunStressThreads returns an empty vector when a thread could not be created, and that counts
  // as not decoded.
  const bool decoded =
      !results.empty() && std::all_of(results.begin(), results.end(),
                                      [](const StressThreadResult &r) { return r.opened; });
  const StressCounts total = Sum(results);
  // The report is printed before the exit code is chosen, so a test reads the counts whatever the
  // outcome.
  std::printf("%s\n", FormatStressReport(total).c_str());
  std::fflush(stdout);
  if (!decoded) return kExitSetup;
  // A wrong frame or a failed call outranks a missed phase.
  if (total.wrong || total.errors) return kExitWrong;
  const bool phaseReached = std::all_of(results.begin(), results.end(),
                                        [](const StressThreadResult &r) { return r.reachedPhase; });
  if (options.servedAfterPhase && !phaseReached) return kExitPhaseMissed;
  return kExitClean;
}
