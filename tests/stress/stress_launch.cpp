/*
 * Starts zvstress with the served test project and a named ready event added to its arguments. It
 * waits for the ready event or the end of the process, and on finish reads the report line back.
 */
#include "stress_launch.h"

#include <algorithm>

#include "scoped_exchange.h"

StressClient::StressClient(const std::string &arguments)
    : arguments_(arguments), ready_("zvstress-ready") {
  process_ = std::make_unique<ChildProcess>(
      ProgramCommand("zvstress.exe") + " " + arguments + " --test-frames " +
          std::to_string(kServedProjectId) + " --ready-event " + ready_.name(),
      true);
}

bool StressClient::waitReady(DWORD milliseconds) {
  if (!process_->started()) return false;
  HANDLE waits[] = {ready_.handle(), process_->handle()};
  // True only when the ready event, index 0, comes first. The process ending or the time running
  // out gives false.
  return WaitForMultipleObjects(2, waits, FALSE, milliseconds) == WAIT_OBJECT_0;
}

bool StressClient::running() const {
  return process_->started() && WaitForSingleObject(process_->handle(), 0) == WAIT_TIMEOUT;
}

bool StressClient::finish(DWORD milliseconds) {
  const bool ended = process_->wait(milliseconds);
  // A client that overran is killed, but its output is still parsed for whatever report it
  // printed.
  if (!ended) process_->kill();
  reported_ = ParseStressReport(process_->output(), &counts_);
  return ended;
}

// afterPhaseMin is left at 0, because a minimum across clients means nothing here.
StressCounts SumCounts(const StressCounts &a, const StressCounts &b) {
  StressCounts sum;
  sum.requests = a.requests + b.requests;
  sum.served = a.served + b.served;
  sum.noImage = a.noImage + b.noImage;
  sum.wrong = a.wrong + b.wrong;
  sum.errors = a.errors + b.errors;
  sum.longestMs = std::max(a.longestMs, b.longestMs);
  sum.overBound = a.overBound + b.overBound;
  return sum;
}
