// The exchange's kernel operations, each of which may come late: before a
// call, now and then, the calling thread sleeps up to 20 ms, as a thread
// does that a busy machine preempts (an encoder keeping every core busy).
// The roles linked with it are the product's own; only the timing changes.
#include <windows.h>

#include <cstdint>

#include "exchange_kernel.h"

namespace win32_kernel {
Woke Wait(KernelObject object, uint32_t ms);
Woke WaitEither(KernelObject first, KernelObject second, uint32_t ms);
Woke SignalAndWait(KernelObject signal, KernelObject waitOn, uint32_t ms);
bool IsSet(KernelObject event);
void Set(KernelObject event);
void Reset(KernelObject event);
void Release(KernelObject mutex);
uint32_t Ticks();
int32_t Load(const SharedWord *word);
void Store(SharedWord *word, int32_t value);
int32_t CompareSwap(SharedWord *word, int32_t desired, int32_t expected);
int32_t Increment(SharedWord *word);
void WriteSlot(void *slot, const void *image, size_t bytes);
void BeginSlotRead(const void *slot, size_t bytes);
void EndSlotRead(const void *slot, size_t bytes);
ProcessIdentity CurrentProcess();
KernelObject OpenProcess(const ProcessIdentity &identity, bool *ended);
void CloseProcess(KernelObject process);
}  // namespace win32_kernel

namespace {

// One call in eight sleeps 1 to 20 ms; each thread draws its own numbers.
void MaybeLate() {
  static thread_local uint32_t state = GetCurrentThreadId() * 2654435761u + 1u;
  state = state * 1664525u + 1013904223u;
  if ((state >> 24) % 8 == 0) Sleep(1 + (state >> 8) % 20);
}

}  // namespace

namespace kernel {

Woke Wait(KernelObject object, uint32_t ms) {
  MaybeLate();
  return win32_kernel::Wait(object, ms);
}

Woke WaitEither(KernelObject first, KernelObject second, uint32_t ms) {
  MaybeLate();
  return win32_kernel::WaitEither(first, second, ms);
}

Woke SignalAndWait(KernelObject signal, KernelObject waitOn, uint32_t ms) {
  MaybeLate();
  return win32_kernel::SignalAndWait(signal, waitOn, ms);
}

bool IsSet(KernelObject event) {
  MaybeLate();
  return win32_kernel::IsSet(event);
}

void Set(KernelObject event) {
  MaybeLate();
  win32_kernel::Set(event);
}

void Reset(KernelObject event) {
  MaybeLate();
  win32_kernel::Reset(event);
}

void Release(KernelObject mutex) {
  MaybeLate();
  win32_kernel::Release(mutex);
}

uint32_t Ticks() {
  return win32_kernel::Ticks();
}

int32_t Load(const SharedWord *word) {
  MaybeLate();
  return win32_kernel::Load(word);
}

void Store(SharedWord *word, int32_t value) {
  MaybeLate();
  win32_kernel::Store(word, value);
}

int32_t CompareSwap(SharedWord *word, int32_t desired, int32_t expected) {
  MaybeLate();
  return win32_kernel::CompareSwap(word, desired, expected);
}

int32_t Increment(SharedWord *word) {
  MaybeLate();
  return win32_kernel::Increment(word);
}

void WriteSlot(void *slot, const void *image, size_t bytes) {
  MaybeLate();
  win32_kernel::WriteSlot(slot, image, bytes);
}

void BeginSlotRead(const void *slot, size_t bytes) {
  MaybeLate();
  win32_kernel::BeginSlotRead(slot, bytes);
}

void EndSlotRead(const void *slot, size_t bytes) {
  MaybeLate();
  win32_kernel::EndSlotRead(slot, bytes);
}

ProcessIdentity CurrentProcess() {
  return win32_kernel::CurrentProcess();
}

KernelObject OpenProcess(const ProcessIdentity &identity, bool *ended) {
  MaybeLate();
  return win32_kernel::OpenProcess(identity, ended);
}

void CloseProcess(KernelObject process) {
  win32_kernel::CloseProcess(process);
}

}  // namespace kernel
