// The exchange under every interleaving: each scenario is run under every
// schedule within its preemption bound, then under random schedules beyond
// it. A violation prints the scenario, its schedule (the choices, which
// --replay runs again exactly) and the trace of that run.
//
//   exchange_checker                       every scenario
//   exchange_checker --scenario NAME       one scenario
//   exchange_checker --scenario NAME --replay 0,2,1,...
//   exchange_checker --bound N --random N  other limits for every scenario
//   exchange_checker --jumps N             jumps of the clock a schedule may make
//   exchange_checker --keep-going 1        go on after a violation and list
//                                          each kind once, with its first schedule
//   exchange_checker --stop-at-first 1     end the whole run at the first
//                                          violation (the mutation run)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "explore.h"
#include "scenarios.h"

namespace {

struct Options {
  std::string scenario;
  std::string replay;
  int bound = -1;
  int random = -1;
  int jumps = -1;
  bool keepGoing = false;
  bool stopAtFirst = false;
};

// A violation's kind: its text without the names of frames and clients.
std::string KindOf(const std::string &violation) {
  const size_t colon = violation.find(": ");
  std::string kind = colon == std::string::npos ? violation : violation.substr(colon + 2);
  std::string plain;
  for (char c : kind)
    if (c < '0' || c > '9') plain += c;
  return plain;
}

void PrintTrace(const model::Scenario &scenario, const std::string &choices) {
  model::Replay replay(choices);
  std::vector<model::TraceStep> trace;
  std::vector<std::string> names;
  const std::string violation = model::RunScenario(scenario, replay, &trace, &names);
  for (const model::TraceStep &step : trace) {
    const std::string who = step.task >= 0 ? names[size_t(step.task)] : "-";
    std::printf("  %8llu ms  %-12s %s\n", (unsigned long long)step.time, who.c_str(),
                step.what.c_str());
  }
  std::printf("  => %s\n", violation.empty() ? "no violation on replay" : violation.c_str());
}

void Report(const model::Scenario &scenario, const std::string &violation,
            const std::string &choices, const char *how) {
  std::printf("VIOLATION in \"%s\" (%s): %s\n", scenario.name.c_str(), how, violation.c_str());
  std::printf("  replay: exchange_checker --scenario \"%s\" --replay %s\n", scenario.name.c_str(),
              choices.c_str());
  PrintTrace(scenario, choices);
}

struct Found {
  std::string kind;
  long schedule;
  std::string how;
};

// Notes a violation; true when exploring should stop.
bool Note(std::vector<Found> *found, const model::Scenario &scenario, const Options &options,
          const std::string &violation, const std::string &choices, long schedule,
          const std::string &how) {
  const std::string kind = KindOf(violation);
  for (const Found &earlier : *found)
    if (earlier.kind == kind) return false;
  found->push_back(Found{kind, schedule, how});
  if (!options.keepGoing)
    Report(scenario, violation, choices, how.c_str());
  else
    std::printf("  \"%s\": %s (first in %s; replay %s)\n", scenario.name.c_str(), kind.c_str(),
                how.c_str(), choices.c_str());
  return !options.keepGoing;
}

// Returns whether the scenario held under every schedule tried.
bool Explore(const model::Scenario &scenario, const Options &options) {
  std::vector<Found> found;
  const auto start = std::chrono::steady_clock::now();
  const int bound = options.bound >= 0 ? options.bound : scenario.preemptionBound;
  const int randomRuns = options.random >= 0 ? options.random : scenario.randomRuns;
  model::BoundedSearch search(bound);
  long schedules = 0;
  do {
    search.Start();
    ++schedules;
    const std::string violation = model::RunScenario(scenario, search);
    if (!violation.empty() &&
        Note(&found, scenario, options, violation, search.TakenText(), schedules,
             "schedule " + std::to_string(schedules) + " within " + std::to_string(bound) +
                 " preemptions"))
      return false;
  } while (search.Advance());
  for (int seed = 1; seed <= randomRuns; ++seed) {
    model::RandomWalk walk{uint64_t(seed)};
    const std::string violation = model::RunScenario(scenario, walk);
    if (!violation.empty() &&
        Note(&found, scenario, options, violation, walk.TakenText(), schedules + seed,
             "random schedule, seed " + std::to_string(seed)))
      return false;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-48s %7ld schedules within %d preemptions, %5d random: %s (%.1f s)\n",
              ("\"" + scenario.name + "\"").c_str(), schedules, bound, randomRuns,
              found.empty() ? "held" : "VIOLATED", seconds);
  std::fflush(stdout);
  return found.empty();
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--scenario")
      options.scenario = argv[i + 1];
    else if (flag == "--replay")
      options.replay = argv[i + 1];
    else if (flag == "--bound")
      options.bound = std::atoi(argv[i + 1]);
    else if (flag == "--random")
      options.random = std::atoi(argv[i + 1]);
    else if (flag == "--jumps")
      options.jumps = std::atoi(argv[i + 1]);
    else if (flag == "--keep-going")
      options.keepGoing = std::atoi(argv[i + 1]) != 0;
    else if (flag == "--stop-at-first")
      options.stopAtFirst = std::atoi(argv[i + 1]) != 0;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  bool held = true;
  bool found = false;
  for (model::Scenario &scenario : model::ExchangeScenarios()) {
    if (!options.scenario.empty() && scenario.name != options.scenario) continue;
    if (options.jumps >= 0) scenario.timeJumps = options.jumps;
    found = true;
    if (!options.replay.empty()) {
      std::printf("replaying \"%s\"\n", scenario.name.c_str());
      PrintTrace(scenario, options.replay);
      continue;
    }
    held = Explore(scenario, options) && held;
    if (!held && options.stopAtFirst) break;
  }
  if (!found) {
    std::fprintf(stderr, "no scenario \"%s\"\n", options.scenario.c_str());
    return 2;
  }
  return held ? 0 : 1;
}
