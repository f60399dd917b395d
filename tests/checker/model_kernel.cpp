// The exchange's kernel operations in the model: each one is a point where
// the scheduler may let another task run, or end one.
#include "exchange_kernel.h"
#include "model_world.h"

namespace {

model::World &World() {
  return *model::World::Current();
}

model::Object *ObjectOf(KernelObject object) {
  return static_cast<model::Object *>(object);
}

}  // namespace

namespace kernel {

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

int32_t Load(const volatile int32_t *word) {
  return World().Word("load", word, [word] { return int32_t(*word); });
}

void Store(volatile int32_t *word, int32_t value) {
  World().Word("store", word, [word, value] { return *word = value; });
}

int32_t Swap(volatile int32_t *word, int32_t value) {
  return World().Word("swap", word, [word, value] {
    const int32_t old = *word;
    *word = value;
    return old;
  });
}

int32_t CompareSwap(volatile int32_t *word, int32_t desired, int32_t expected) {
  return World().Word("compare and swap", word, [word, desired, expected] {
    const int32_t old = *word;
    if (old == expected) *word = desired;
    return old;
  });
}

int32_t Increment(volatile int32_t *word) {
  return World().Word("increment", word, [word] { return *word = int32_t(uint32_t(*word) + 1u); });
}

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

KernelObject OpenProcess(const ProcessIdentity &identity) {
  return World().OpenProcess(identity);
}

void CloseProcess(KernelObject) {}

}  // namespace kernel
