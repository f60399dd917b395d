/*
 * Each chooser records every choice through Take, so TakenText gives a comma list that Replay
 * parses back. BoundedSearch keeps a stack of decisions across runs: each run follows the stack's
 * choices and extends it at new points, and Advance then moves the deepest decision that still has
 * an option within the bound, dropping the ones below it.
 */
#include "explore.h"

#include <sstream>

namespace model {

std::string RecordingChooser::TakenText() const {
  std::string text;
  // Choices {0, 2, 1} print as "0,2,1", the form --replay hands to Replay.
  for (size_t i = 0; i < taken_.size(); ++i) text += (i ? "," : "") + std::to_string(taken_[i]);
  return text;
}

void BoundedSearch::Start() {
  position_ = 0;
  preemptions_ = 0;
  // The decision stack survives, so the next run replays its choices.
  taken_.clear();
}

size_t BoundedSearch::Choose(const std::vector<Option> &options, bool currentFirst) {
  if (position_ == stack_.size()) {
    Decision decision;
    decision.chosen = 0;
    decision.preemptionsBefore = preemptions_;
    // When currentFirst is set, option 0 is the current task going on, and any other option except
    // a kill counts as a preemption.
    for (size_t i = 0; i < options.size(); ++i)
      decision.preempts.push_back(currentFirst && i != 0 && !options[i].kill);
    stack_.push_back(decision);
  }
  const Decision &decision = stack_[position_++];
  if (decision.chosen < decision.preempts.size() && decision.preempts[decision.chosen])
    ++preemptions_;
  return Take(decision.chosen);
}

bool BoundedSearch::Advance() {
  // Only the decisions this run reached belong to its schedule.
  stack_.resize(position_);
  while (!stack_.empty()) {
    Decision &decision = stack_.back();
    for (size_t next = decision.chosen + 1; next < decision.preempts.size(); ++next) {
      // With bound 1, a decision reached after one preemption skips every option that preempts.
      if (decision.preemptionsBefore + (decision.preempts[next] ? 1 : 0) > bound_) continue;
      decision.chosen = next;
      return true;
    }
    stack_.pop_back();
  }
  return false;
}

size_t RandomWalk::Choose(const std::vector<Option> &options, bool currentFirst) {
  std::vector<size_t> runs, kills, jumps;
  for (size_t i = 0; i < options.size(); ++i)
    (options[i].kill ? kills : options[i].jump ? jumps : runs).push_back(i);
  std::uniform_int_distribution<int> percent(0, 99);
  if (!kills.empty() && percent(random_) < 2)
    return Take(kills[std::uniform_int_distribution<size_t>(0, kills.size() - 1)(random_)]);
  if (!jumps.empty() && percent(random_) < 2) return Take(jumps[0]);
  if (currentFirst && percent(random_) < 70) return Take(0);
  // Schedule asks only when some task can run, so runs is never empty here.
  return Take(runs[std::uniform_int_distribution<size_t>(0, runs.size() - 1)(random_)]);
}

Replay::Replay(const std::string &choices) {
  std::stringstream stream(choices);
  std::string item;
  while (std::getline(stream, item, ','))
    if (!item.empty()) script_.push_back(std::stoul(item));
}

size_t Replay::Choose(const std::vector<Option> &options, bool) {
  const size_t choice = position_ < script_.size() ? script_[position_] : 0;
  ++position_;
  // An index past the options falls back to the first, as does a script that has run out.
  return Take(choice < options.size() ? choice : 0);
}

}  // namespace model
