/*
 * A cooperative scheduler for model runs: each task's body runs on its own ucontext stack, and
 * every kernel operation reaches a scheduling point that switches back to Run. There Schedule
 * gathers the options (the current task first when it can go on, the other enabled tasks, and
 * kills and a clock jump while their budgets last) and lets the Chooser pick. Time is a virtual
 * millisecond count that moves only to deadlines. The first violation ends the run, after which
 * every parked task is resumed to throw Killed and unwind its stack.
 */
#include "model_world.h"

#include <algorithm>
#include <cstring>

namespace model {

namespace {

// The world whose task runs now; one run at a time per thread.
thread_local World *currentWorld = nullptr;
// Every task's stack has this size, taken from and returned to the pool whole.
constexpr size_t kStackBytes = 256 * 1024;

// Stacks outlive the runs they serve: a run is short, and clearing a fresh
// stack for every task of every run would cost more than the run.
std::vector<std::unique_ptr<char[]>> &StackPool() {
  // Thread-local like currentWorld, so runs on separate threads never share a stack.
  thread_local std::vector<std::unique_ptr<char[]>> pool;
  return pool;
}

#if defined(__SANITIZE_ADDRESS__)
// Set under either GCC's macro or Clang's feature test, so that StartSwitch and FinishSwitch
// announce switches.
#define ZV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ASAN 1
#endif
#endif

#ifdef ZV_ASAN
extern "C" void __sanitizer_start_switch_fiber(void **fakeStack, const void *bottom, size_t size);
extern "C" void __sanitizer_finish_switch_fiber(void *fakeStack, const void **bottom, size_t *size);
#endif

// AddressSanitizer keeps its own view of which stack runs: every switch
// between stacks is announced to it, before and after.
void StartSwitch(void **fakeStack, const void *bottom, size_t size) {
#ifdef ZV_ASAN
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

// Called first on the stack just switched to; the bounds it reports for the previous stack are not
// needed here.
void FinishSwitch(void *fakeStack) {
#ifdef ZV_ASAN
  const void *bottom;
  size_t size;
  __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
#else
  (void)fakeStack;
#endif
}

}  // namespace

World::World() = default;

// Started tasks' stacks go back to the pool, which takes ownership again of the pointer SwitchTo
// released; a task without a stack adds nothing.
World::~World() {
  for (auto &task : tasks_)
    if (task->stack) StackPool().emplace_back(task->stack);
}

World *World::Current() {
  return currentWorld;
}

// The world owns every object, and the pointer stays valid for the world's life, since the vector
// moves only the unique_ptrs.
Object *World::NewEvent(const std::string &name, bool set) {
  objects_.push_back(std::make_unique<Object>());
  Object *event = objects_.back().get();
  event->kind = Object::kEvent;
  event->name = name;
  event->set = set;
  return event;
}

Object *World::NewMutex(const std::string &name) {
  objects_.push_back(std::make_unique<Object>());
  Object *mutex = objects_.back().get();
  mutex->kind = Object::kMutex;
  mutex->name = name;
  return mutex;
}

// Each task gets its own process object, set when the task ends or is killed, so that other tasks
// can wait on it. Process ids step by 4 and the start value follows from the id, so no two tasks
// share an identity.
int World::AddTask(const std::string &name, std::function<void()> body, bool killable) {
  auto task = std::make_unique<Task>();
  task->id = int(tasks_.size());
  task->name = name;
  task->body = std::move(body);
  task->killable = killable;
  objects_.push_back(std::make_unique<Object>());
  task->process = objects_.back().get();
  task->process->kind = Object::kProcess;
  task->process->name = "process of " + name;
  task->process->identity.id = nextProcessId_;
  task->process->identity.startLow = 7000 + nextProcessId_;
  nextProcessId_ += 4;
  tasks_.push_back(std::move(task));
  return tasks_.back()->id;
}

// makecontext passes no arguments, so the task is found through currentWorld and current_, which
// SwitchTo sets before the first swap.
void World::Entry() {
  World &world = *currentWorld;
  world.TaskMain(*world.tasks_[size_t(world.current_)]);
}

// On first entry the task takes a pooled stack, allocating one when the pool is empty, and a
// context that starts at Entry. uc_link stays null because TaskMain ends by switching to the
// scheduler, never by returning. Control comes back after swapcontext when the task next yields or
// ends.
void World::SwitchTo(Task &task) {
  current_ = task.id;
  if (!task.started) {
    task.started = true;
    auto &pool = StackPool();
    if (pool.empty()) pool.emplace_back(new char[kStackBytes]);
    task.stack = pool.back().release();
    pool.pop_back();
    getcontext(&task.context);
    task.context.uc_stack.ss_sp = task.stack;
    task.context.uc_stack.ss_size = kStackBytes;
    task.context.uc_link = nullptr;
    makecontext(&task.context, &World::Entry, 0);
  }
  StartSwitch(&schedulerFakeStack_, task.stack, kStackBytes);
  swapcontext(&scheduler_, &task.context);
  FinishSwitch(schedulerFakeStack_);
}

// An ended task passes no fake-stack slot, telling AddressSanitizer that this stack will not be
// resumed.
void World::SwitchToScheduler(Task &task) {
  void *fakeStack = nullptr;
  StartSwitch(task.ended ? nullptr : &fakeStack, nullptr, 0);
  swapcontext(&task.context, &scheduler_);
  FinishSwitch(fakeStack);
}

// Runs until Schedule finds nothing to run or a violation has been recorded.
std::string World::Run(Chooser &chooser) {
  chooser_ = &chooser;
  currentWorld = this;
  for (int next = Schedule(); next >= 0; next = Schedule()) SwitchTo(*tasks_[size_t(next)]);
  // Tasks still parked at a point (dead ones, or all of them after a
  // violation) unwind their stacks, so that nothing they hold is lost.
  finished_ = true;
  for (auto &task : tasks_)
    if (task->started && !task->ended) SwitchTo(*task);
  currentWorld = nullptr;
  return violation_;
}

// A fresh stack has no fake stack to restore, hence the null. Step throws Killed when the task was
// killed or the run is over; catching it here lets the body's destructors run on this stack before
// the task ends.
void World::TaskMain(Task &task) {
  FinishSwitch(nullptr);
  bool unwound = false;
  if (!finished_) {
    try {
      task.body();
    } catch (const Killed &) {
      unwound = true;
    }
  }
  // Only a body that returned on its own counts as done: Kill already released a dead task's
  // mutexes and set its process, and a run being unwound records nothing more.
  if (!unwound && !finished_ && task.state != Task::kDead) {
    task.state = Task::kDone;
    // A thread that ends leaves what it owns abandoned, as on Windows; a task
    // of ours that lives on should not have kept it.
    for (auto &object : objects_)
      if (object->kind == Object::kMutex && object->owner == task.id) {
        if (violation_.empty()) violation_ = task.name + " ended holding the " + object->name;
        object->owner = -1;
        object->recursion = 0;
        object->abandoned = true;
      }
    // Setting the process object wakes any task waiting for this one to end.
    task.process->set = true;
    Record("ends");
  }
  task.ended = true;
  // Nothing switches back to an ended task, so control never returns here.
  SwitchToScheduler(task);
}

// Each trace step carries the running task and the virtual time.
void World::Record(const std::string &what) {
  if (tracing_) trace_.push_back(TraceStep{current_, what, now_});
}

void World::Note(const std::string &what) {
  if (tracing_) Record("  " + what);
}

// Keeps only the first violation, the one the run reports.
void World::Fail(const std::string &what) {
  if (violation_.empty()) violation_ = what;
}

// Counting steps against stepLimit_ turns a run that never ends into a violation, and the
// invariant is checked at every step before yielding. On resuming, a task that was killed or whose
// run is over throws Killed to unwind.
void World::Step() {
  Task &task = *tasks_[size_t(current_)];
  if (++steps_ > stepLimit_ && violation_.empty())
    violation_ = "no end after " + std::to_string(stepLimit_) + " steps";
  if (violation_.empty() && invariant_) violation_ = invariant_();
  SwitchToScheduler(task);
  if (finished_ || task.state == Task::kDead) throw Killed{};
}

// A mutex is satisfied when free or already owned by this task, which lets it be taken
// recursively. A sleep object is never satisfied, so a sleeping task wakes only at its deadline,
// and a null object never satisfies.
bool World::Satisfied(const Object *object, int task) const {
  if (!object) return false;
  switch (object->kind) {
    case Object::kEvent:
    case Object::kProcess:
      return object->set;
    case Object::kMutex:
      return object->owner == -1 || object->owner == task;
    case Object::kSleep:
      return false;
  }
  return false;
}

// A waiting task can run once either object is satisfied or its deadline has come; done and dead
// tasks never run.
bool World::Enabled(const Task &task) const {
  if (task.state == Task::kReady) return true;
  if (task.state != Task::kWaiting) return false;
  return Satisfied(task.waitFirst, task.id) || Satisfied(task.waitSecond, task.id) ||
         (task.hasDeadline && task.deadline <= now_);
}

// Ends the task as if its process were terminated: its mutexes are left abandoned for the next
// owner to learn of, its process object is set, and its open slot reads are dropped so later
// writes do not count against it. With idReused, a new live process takes the same id with a start
// one higher, so an open by id alone finds it, while an open that names the start does not.
void World::Kill(Task &task) {
  task.state = Task::kDead;
  for (auto &object : objects_)
    if (object->kind == Object::kMutex && object->owner == task.id) {
      object->owner = -1;
      object->recursion = 0;
      object->abandoned = true;
    }
  task.process->set = true;
  reads_.erase(std::remove_if(reads_.begin(), reads_.end(),
                              [&](const OpenRead &read) { return read.task == task.id; }),
               reads_.end());
  if (task.idReused) {
    objects_.push_back(std::make_unique<Object>());
    Object *other = objects_.back().get();
    other->kind = Object::kProcess;
    other->name = "another program with the id of " + task.name;
    other->identity.id = task.process->identity.id;
    other->identity.startLow = task.process->identity.startLow + 1;
  }
  if (tracing_) trace_.push_back(TraceStep{task.id, "** killed", now_});
}

// Only deadlines still ahead count, since one already reached makes its task enabled instead;
// UINT64_MAX means there is none.
uint64_t World::NextDeadline() const {
  uint64_t earliest = UINT64_MAX;
  for (auto &task : tasks_)
    if (task->state == Task::kWaiting && task->hasDeadline && task->deadline > now_)
      earliest = std::min(earliest, task->deadline);
  return earliest;
}

int World::Schedule() {
  for (;;) {
    if (!violation_.empty()) return -1;
    std::vector<Option> options;
    // The current task, when it can go on, is always option 0, which the choosers read as going on
    // without a preemption.
    const bool currentGoesOn = current_ >= 0 && Enabled(*tasks_[size_t(current_)]);
    if (currentGoesOn) options.push_back(Option{current_, false, false});
    for (auto &task : tasks_)
      if (task->id != current_ && Enabled(*task)) options.push_back(Option{task->id, false, false});
    // Nothing can run: with nobody waiting, every task has ended; waiters without deadlines are a
    // deadlock; otherwise the clock moves to the earliest deadline and the options are gathered
    // again.
    if (options.empty()) {
      bool waiting = false;
      for (auto &task : tasks_)
        if (task->state == Task::kWaiting) waiting = true;
      if (!waiting) return -1;
      const uint64_t earliest = NextDeadline();
      if (earliest == UINT64_MAX) {
        std::string who;
        for (auto &task : tasks_)
          if (task->state == Task::kWaiting)
            who += " " + task->name + " on " + Describe(task->waitFirst);
        violation_ = "every task waits forever:" + who;
        return -1;
      }
      now_ = earliest;
      continue;
    }
    if (killBudget_ > 0)
      for (auto &task : tasks_)
        if (task->killable && (task->state == Task::kReady || task->state == Task::kWaiting))
          options.push_back(Option{task->id, true, false});
    // A jump moves the clock to the next deadline even though some task could still run, so a
    // timeout can fire at any point.
    const uint64_t deadline = jumpBudget_ > 0 ? NextDeadline() : UINT64_MAX;
    if (deadline != UINT64_MAX) options.push_back(Option{-1, false, true});
    // With one option the chooser is not asked and records nothing, so printed schedules list only
    // real choices.
    const size_t pick = options.size() == 1 ? 0 : chooser_->Choose(options, currentGoesOn);
    // A pick past the end is taken as the last option.
    const Option chosen = options[std::min(pick, options.size() - 1)];
    if (chosen.kill) {
      --killBudget_;
      Kill(*tasks_[size_t(chosen.task)]);
      continue;
    }
    if (chosen.jump) {
      --jumpBudget_;
      jumped_ += deadline - now_;
      now_ = deadline;
      if (tracing_) trace_.push_back(TraceStep{-1, "** the clock jumps", now_});
      continue;
    }
    return chosen.task;
  }
}

std::string World::Describe(const Object *object) const {
  return object ? object->name : std::string("nothing");
}

// The task is marked waiting before its point, so the scheduler runs it again only once an object
// is satisfied or the deadline passes. With ms 0 the deadline is now, so the wait only polls.
Woke World::Wait(Object *first, Object *second, uint32_t ms, const char *what) {
  Task &task = *tasks_[size_t(current_)];
  task.state = Task::kWaiting;
  task.waitFirst = first;
  task.waitSecond = second;
  task.hasDeadline = ms != kWaitForever;
  task.deadline = now_ + ms;
  Point([&] {
    return std::string(what) + " " + Describe(first) + (second ? " or " + Describe(second) : "") +
           (task.hasDeadline ? " for " + std::to_string(ms) + " ms" : "");
  });
  task.state = Task::kReady;
  task.waitFirst = task.waitSecond = nullptr;
  // Rechecked after resuming: the first object wins when both are satisfied, and a timeout is
  // reported only when neither is.
  Object *const both[] = {first, second};
  for (int i = 0; i < 2; ++i) {
    Object *object = both[i];
    if (!Satisfied(object, task.id)) continue;
    Woke result = i == 0 ? Woke::kFirst : Woke::kSecond;
    // Waking on a mutex takes it: the task becomes owner, the recursion count grows, and an
    // abandonment is reported once and then cleared.
    if (object->kind == Object::kMutex) {
      if (object->abandoned) result = Woke::kAbandoned;
      object->abandoned = false;
      object->owner = task.id;
      ++object->recursion;
    }
    if (tracing_) Record(std::string("  woke by ") + object->name);
    return result;
  }
  if (tracing_) Record("  timed out");
  return Woke::kTimedOut;
}

// Two system calls, as SignalObjectAndWait is on Windows: another thread may
// see the signal, and act on it, before the caller waits.
Woke World::SignalAndWait(Object *signal, Object *waitOn, uint32_t ms) {
  Set(signal);
  return Wait(waitOn, nullptr, ms, "then wait");
}

// A null event reads as not set.
bool World::IsSet(Object *event) {
  Point([&] { return "look at " + Describe(event); });
  return event && event->set;
}

void World::Set(Object *event) {
  Point([&] { return "set " + Describe(event); });
  if (event) event->set = true;
}

void World::Reset(Object *event) {
  Point([&] { return "reset " + Describe(event); });
  if (event) event->set = false;
}

// A release by a task that does not own the mutex is a violation; a mutex taken twice needs two
// releases before it is free.
void World::Release(Object *mutex) {
  Point([&] { return "release " + Describe(mutex); });
  if (!mutex || mutex->owner != current_) {
    violation_ = "released a mutex it does not own: " + Describe(mutex);
    return;
  }
  if (--mutex->recursion == 0) mutex->owner = -1;
}

// Truncated to 32 bits, so it wraps like GetTickCount after 2^32 ms.
uint32_t World::Ticks() {
  return uint32_t(now_);
}

// The local sleep object is never satisfied, so the wait ends only at its deadline; it lives as
// long as the wait does.
void World::Sleep(uint32_t ms) {
  Object sleeping;
  sleeping.kind = Object::kSleep;
  sleeping.name = "the clock";
  Wait(&sleeping, nullptr, ms, "render");
}

// operation runs after the point, with no point inside it, so each word access is indivisible
// among tasks; wordNamer_, when set, names the word for the trace.
int32_t World::Word(const char *what, const volatile void *address,
                    const std::function<int32_t()> &operation) {
  Point([&] {
    return std::string(what) + " " + (wordNamer_ ? wordNamer_(address) : std::string("a word"));
  });
  const int32_t value = operation();
  if (tracing_) Record("  = " + std::to_string(value));
  return value;
}

// Ranges are half open: a read of offsets 100 to 116 and a write of 4 bytes at 108 overlap, while
// one at 116 does not. An open read of the writing task counts too, and the copy still happens
// after a violation.
void World::WriteSlot(void *slot, const void *image, size_t bytes) {
  Point([] { return std::string("write a slot"); });
  const uint8_t *begin = static_cast<const uint8_t *>(slot);
  for (const OpenRead &read : reads_)
    if (begin < read.end && read.begin < begin + bytes && violation_.empty())
      violation_ = "a slot was written while " + tasks_[read.task]->name + " read it";
  std::memcpy(slot, image, bytes);
}

void World::BeginRead(const void *slot, size_t bytes) {
  Point([] { return std::string("begin reading a slot"); });
  const uint8_t *begin = static_cast<const uint8_t *>(slot);
  reads_.push_back(OpenRead{current_, begin, begin + bytes});
}

// A read is matched by its task and start address only; bytes is not compared.
void World::EndRead(const void *slot, size_t bytes) {
  Point([] { return std::string("end reading a slot"); });
  const int task = current_;
  reads_.erase(
      std::remove_if(reads_.begin(), reads_.end(),
                     [&](const OpenRead &read) { return read.task == task && read.begin == slot; }),
      reads_.end());
}

ProcessIdentity World::CurrentProcess() {
  return tasks_[current_]->process->identity;
}

// Only live processes, whose objects are not yet set, can be opened, and the start is compared
// only when the caller gives one, with either half nonzero. While refusedOpens_ lasts, a matching
// open fails as access denied with ended false.
Object *World::OpenProcess(const ProcessIdentity &identity, bool *ended) {
  Point([&] { return "open process " + std::to_string(identity.id); });
  const bool startKnown = identity.startLow || identity.startHigh;
  *ended = false;
  for (auto &object : objects_) {
    if (object->kind != Object::kProcess || object->set) continue;
    if (object->identity.id != identity.id) continue;
    if (startKnown && (object->identity.startLow != identity.startLow ||
                       object->identity.startHigh != identity.startHigh))
      continue;
    if (refusedOpens_ > 0) {
      --refusedOpens_;
      Note("access denied");
      return nullptr;
    }
    return object.get();
  }
  *ended = true;
  return nullptr;
}

}  // namespace model
