#pragma once
// Ways of choosing at the model's decision points: every schedule within a
// preemption bound, depth first; random schedules; and one schedule replayed
// from its printed choices.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model_world.h"

namespace model {

// Remembers what it chose, so that any schedule can be printed and replayed.
class RecordingChooser : public Chooser {
 public:
  const std::vector<size_t> &taken() const { return taken_; }
  std::string TakenText() const;

 protected:
  size_t Take(size_t choice) {
    taken_.push_back(choice);
    return choice;
  }
  std::vector<size_t> taken_;
};

// All schedules with at most `bound` preemptions (switches away from a task
// that could have gone on), one per run: Start before each run, Advance after
// it until it says there are no more. Kills and jumps of the clock are
// explored at every point but cost no preemption; the world's budgets limit
// them.
class BoundedSearch : public RecordingChooser {
 public:
  explicit BoundedSearch(int bound) : bound_(bound) {}
  void Start();
  bool Advance();
  size_t Choose(const std::vector<Option> &options, bool currentFirst) override;

 private:
  struct Decision {
    size_t chosen;
    std::vector<bool> preempts;  // per option
    int preemptionsBefore;
  };
  int bound_;
  std::vector<Decision> stack_;
  size_t position_ = 0;
  int preemptions_ = 0;
};

// Goes on with the task that ran last most of the time, switches at random
// otherwise, and kills or jumps the clock rarely, so that both land anywhere
// in a run.
class RandomWalk : public RecordingChooser {
 public:
  explicit RandomWalk(uint64_t seed) : random_(seed) {}
  size_t Choose(const std::vector<Option> &options, bool currentFirst) override;

 private:
  std::mt19937_64 random_;
};

// The choices of a printed schedule, then the first option wherever it ends.
class Replay : public RecordingChooser {
 public:
  explicit Replay(const std::string &choices);
  size_t Choose(const std::vector<Option> &options, bool currentFirst) override;

 private:
  std::vector<size_t> script_;
  size_t position_ = 0;
};

}  // namespace model
