#pragma once
// A deterministic model of the kernel under the exchange's two roles: events,
// mutexes that a dying owner leaves abandoned, processes that end, a virtual
// clock, and words and slots of shared memory. Every task (a host or a client
// process of a scenario) runs on a stack of its own as a coroutine of one
// thread; every kernel operation switches back to the scheduler, which asks
// its Chooser who runs next (or who dies). So a schedule is a list of
// choices, and the same list replays the same run exactly.
//
// Time moves when every live task waits: the clock jumps to the earliest
// time-out, so a 300 s wait costs nothing and its expiry is explored like any
// other event. It may also move at any other point, as a choice of the
// scheduler within a budget per run: on Windows a process that could run may
// not be run (preempted, paged out, stopped in a debugger) while the clock of
// another one's wait runs out.
#include <ucontext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange_kernel.h"

namespace model {

struct Object {
  enum Kind { kEvent, kMutex, kProcess, kSleep };
  Kind kind = kEvent;
  std::string name;
  bool set = false;          // event: signalled; process: ended
  int owner = -1;            // mutex: the owning task
  int recursion = 0;         // mutex: times owned
  bool abandoned = false;    // mutex: its owner died holding it
  ProcessIdentity identity;  // process
};

// One option at a decision point: run a task, kill one, or let the clock
// jump to the next time-out of a waiting task.
struct Option {
  int task = -1;
  bool kill = false;
  bool jump = false;
};

// Decides at every point where more than one option is open. `current` is
// the task that ran last (-1 at the start); options[0] is that task when it
// may go on, so choosing 0 is never a preemption.
class Chooser {
 public:
  virtual ~Chooser() = default;
  virtual size_t Choose(const std::vector<Option> &options, bool currentFirst) = 0;
};

struct TraceStep {
  int task;
  std::string what;
  uint64_t time;
};

class World {
 public:
  World();
  ~World();
  World(const World &) = delete;
  World &operator=(const World &) = delete;

  // Building the scenario, before Run.
  Object *NewEvent(const std::string &name, bool set);
  Object *NewMutex(const std::string &name);
  // A task in a process of its own; `killable`: the scheduler may end it at
  // any of its points.
  int AddTask(const std::string &name, std::function<void()> body, bool killable = false);
  Object *ProcessOf(int task) { return tasks_[task]->process; }
  // A process that takes the id of a task's process once that one has ended,
  // as a system hands out ids again: it lives on and never ends.
  void ReuseIdAfterDeath(int task) { tasks_[task]->idReused = true; }
  void SetKillBudget(int kills) { killBudget_ = kills; }
  // The first `opens` opens of a live process fail, as they do on Windows
  // for want of rights (another user's host): the caller is told that the
  // process has not ended.
  void SetRefusedOpens(int opens) { refusedOpens_ = opens; }
  // How many times a run may jump the clock while a task could still run.
  void SetJumpBudget(int jumps) { jumpBudget_ = jumps; }
  void SetStepLimit(size_t steps) { stepLimit_ = steps; }
  // Keeps a trace of every step (slower; for replays).
  void SetTracing(bool tracing) { tracing_ = tracing; }
  // Names a shared word in the trace.
  void SetWordNamer(std::function<std::string(const volatile void *)> namer) {
    wordNamer_ = std::move(namer);
  }
  // Checked after every step, with the baton held; returns an error or "".
  void SetInvariant(std::function<std::string()> check) { invariant_ = std::move(check); }

  // Runs every task to its end (or death) under `chooser`. Returns "" or the
  // first violation found.
  std::string Run(Chooser &chooser);

  const std::vector<TraceStep> &trace() const { return trace_; }
  uint64_t now() const { return now_; }
  // Virtual time that passed by the scheduler's jumps of the clock, while a
  // task could have run.
  uint64_t jumped() const { return jumped_; }
  int currentTask() const { return current_; }
  bool taskDied(int task) const { return tasks_[task]->state == Task::kDead; }
  bool taskFinished(int task) const { return tasks_[task]->state == Task::kDone; }
  const std::string &taskName(int task) const { return tasks_[task]->name; }
  // Records a violation found by a task's own checks; the run stops there.
  void Fail(const std::string &what);
  // A note in the trace, without a scheduling point.
  void Note(const std::string &what);

  // The kernel operations, called by the current task through kernel::.
  Woke Wait(Object *first, Object *second, uint32_t ms, const char *what);
  Woke SignalAndWait(Object *signal, Object *waitOn, uint32_t ms);
  bool IsSet(Object *event);
  void Set(Object *event);
  void Reset(Object *event);
  void Release(Object *mutex);
  uint32_t Ticks();
  void Sleep(uint32_t ms);
  int32_t Word(const char *what, const volatile void *address,
               const std::function<int32_t()> &operation);
  void WriteSlot(void *slot, const void *image, size_t bytes);
  void BeginRead(const void *slot, size_t bytes);
  void EndRead(const void *slot, size_t bytes);
  ProcessIdentity CurrentProcess();
  // The process `identity` names, or null; *ended says whether that is
  // because it has ended (or the id names another process now).
  Object *OpenProcess(const ProcessIdentity &identity, bool *ended);

  // The world the calling thread's task lives in.
  static World *Current();

 private:
  struct Task {
    enum State { kReady, kWaiting, kDone, kDead };
    int id = 0;
    std::string name;
    std::function<void()> body;
    bool killable = false;
    bool idReused = false;
    Object *process = nullptr;
    State state = kReady;
    // What it waits for, while kWaiting.
    Object *waitFirst = nullptr;
    Object *waitSecond = nullptr;
    uint64_t deadline = 0;
    bool hasDeadline = false;
    ucontext_t context;
    char *stack = nullptr;  // from the pool, kept for later runs
    bool started = false;
    bool ended = false;  // its body returned or unwound
  };
  struct OpenRead {
    int task;
    const uint8_t *begin;
    const uint8_t *end;
  };
  struct Killed {};  // unwinds a dead task's thread

  // A point of the current task: goes back to the scheduler and returns when
  // the scheduler chooses this task again, just before the operation that
  // `text` describes takes effect (so the trace lists operations in the order
  // they took effect). Throws Killed for a task that died there, or when the
  // run is over.
  template <typename Text>
  void Point(Text &&text) {
    Step();
    if (tracing_) Record(text());
  }
  void Step();
  // Chooses who runs next; -1 when nobody can run any more.
  int Schedule();
  bool Enabled(const Task &task) const;
  // The earliest time-out of a task that waits, later than now; UINT64_MAX
  // when there is none.
  uint64_t NextDeadline() const;
  bool Satisfied(const Object *object, int task) const;
  void Kill(Task &task);
  void SwitchTo(Task &task);
  void SwitchToScheduler(Task &task);
  static void Entry();
  void TaskMain(Task &task);
  void Record(const std::string &what);
  std::string Describe(const Object *object) const;

  ucontext_t scheduler_;
  void *schedulerFakeStack_ = nullptr;
  bool finished_ = false;
  bool tracing_ = false;
  std::vector<std::unique_ptr<Task>> tasks_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<OpenRead> reads_;
  std::vector<TraceStep> trace_;
  std::function<std::string()> invariant_;
  std::function<std::string(const volatile void *)> wordNamer_;
  Chooser *chooser_ = nullptr;
  std::string violation_;
  int current_ = -1;
  int killBudget_ = 0;
  int refusedOpens_ = 0;
  int jumpBudget_ = 0;
  uint64_t now_ = 1000;
  uint64_t jumped_ = 0;
  size_t steps_ = 0;
  size_t stepLimit_ = 20000;
  uint32_t nextProcessId_ = 100;
};

}  // namespace model
