// The exchange's kernel operations in the model: each one is a point where
// the scheduler may let another task run, or end one.
#include "exchange_kernel.h"
#include "model_world.h"
#include "shared_word_access.h"

namespace {

// Valid only while World::Run has a task running on this thread.
model::World &World() {
  return *model::World::Current();
}

// A KernelObject handed out by the model is a model::Object.
model::Object *ObjectOf(KernelObject object) {
  return static_cast<model::Object *>(object);
}

}  // namespace

namespace kernel {

// With no second object, only the first object or the deadline can wake the task.
Woke Wait(KernelObject object, uint32_t ms) {
  return World().Wait(ObjectOf(object), nullptr, ms, "wait");
}

Woke WaitEither(KernelObject first, KernelObject second, uint32_t ms) {
  return World().Wait(ObjectOf(first), ObjectOf(second), ms, "wait");
}

Woke SignalAndWait(KernelObject signal, KernelObject waitOn, uint32_t ms) {
  return World().SignalAndWait(ObjectOf(signal), ObjectOf(waitOn), ms);
}

bool IsSet(KernelObject event) {
  return World().IsSet(ObjectOf(event));
}

void Set(KernelObject event) {
  World().Set(ObjectOf(event));
}

void Reset(KernelObject event) {
  World().Reset(ObjectOf(event));
}

void Release(KernelObject mutex) {
  World().Release(ObjectOf(mutex));
}

uint32_t Ticks() {
  return World().Ticks();
}

// Each word operation runs inside World::Word after its scheduling point, with no point inside it,
// so it is indivisible towards the other tasks.
int32_t Load(const SharedWord *word) {
  const volatile int32_t *raw = SharedWordAccess::Of(word);
  return World().Word("load", raw, [raw] { return int32_t(*raw); });
}

void Store(SharedWord *word, int32_t value) {
  volatile int32_t *raw = SharedWordAccess::Of(word);
  World().Word("store", raw, [raw, value] { return *raw = value; });
}

int32_t CompareSwap(SharedWord *word, int32_t desired, int32_t expected) {
  volatile int32_t *raw = SharedWordAccess::Of(word);
  return World().Word("compare and swap", raw, [raw, desired, expected] {
    const int32_t old = *raw;
    if (old == expected) *raw = desired;
    return old;
  });
}

int32_t Increment(SharedWord *word) {
  volatile int32_t *raw = SharedWordAccess::Of(word);
  // Adding in unsigned arithmetic wraps instead of overflowing: 2147483647 becomes -2147483648.
  return World().Word("increment", raw, [raw] { return *raw = int32_t(uint32_t(*raw) + 1u); });
}

// The world flags a write that overlaps any slot read begun and not yet ended.
void WriteSlot(void *slot, const void *image, size_t bytes) {
  World().WriteSlot(slot, image, bytes);
}

void BeginSlotRead(const void *slot, size_t bytes) {
  World().BeginRead(slot, bytes);
}

void EndSlotRead(const void *slot, size_t bytes) {
  World().EndRead(slot, bytes);
}

ProcessIdentity CurrentProcess() {
  return World().CurrentProcess();
}

// ended comes back true only when no live process matches the identity.
KernelObject OpenProcess(const ProcessIdentity &identity, bool *ended) {
  return World().OpenProcess(identity, ended);
}

// Process objects belong to the world, so closing one has nothing to free.
void CloseProcess(KernelObject) {}

}  // namespace kernel
