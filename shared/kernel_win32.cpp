// The exchange's kernel operations on Win32: one system call each.
#include <windows.h>

#include <cstring>

#include "exchange_kernel.h"
#include "shared_word_access.h"

namespace {

Woke FromWait(DWORD result, bool two) {
  switch (result) {
    case WAIT_OBJECT_0:
      return Woke::kFirst;
    case WAIT_OBJECT_0 + 1:
      return two ? Woke::kSecond : Woke::kFailed;
    case WAIT_ABANDONED:
      return Woke::kAbandoned;
    case WAIT_TIMEOUT:
      return Woke::kTimedOut;
    default:
      return Woke::kFailed;
  }
}

// A process's start, as GetProcessTimes gives it; zero when it cannot be read.
ProcessIdentity IdentityOf(HANDLE process, DWORD id) {
  ProcessIdentity identity;
  identity.id = id;
  FILETIME created, exited, kernelTime, userTime;
  if (GetProcessTimes(process, &created, &exited, &kernelTime, &userTime)) {
    identity.startLow = created.dwLowDateTime;
    identity.startHigh = created.dwHighDateTime;
  }
  return identity;
}

}  // namespace

namespace kernel {

static_assert(sizeof(LONG) == sizeof(int32_t), "guard words are LONGs to the system");

Woke Wait(KernelObject object, uint32_t ms) {
  return FromWait(WaitForSingleObject(object, ms), false);
}

Woke WaitEither(KernelObject first, KernelObject second, uint32_t ms) {
  const HANDLE either[] = {first, second};
  return FromWait(WaitForMultipleObjects(2, either, FALSE, ms), true);
}

Woke SignalAndWait(KernelObject signal, KernelObject waitOn, uint32_t ms) {
  return FromWait(SignalObjectAndWait(signal, waitOn, ms, FALSE), false);
}

bool IsSet(KernelObject event) {
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

void Set(KernelObject event) {
  SetEvent(event);
}

void Reset(KernelObject event) {
  ResetEvent(event);
}

void Release(KernelObject mutex) {
  ReleaseMutex(mutex);
}

uint32_t Ticks() {
  return GetTickCount();
}

int32_t Load(const SharedWord *word) {
  return __atomic_load_n(SharedWordAccess::Of(word), __ATOMIC_SEQ_CST);
}

void Store(SharedWord *word, int32_t value) {
  __atomic_store_n(SharedWordAccess::Of(word), value, __ATOMIC_SEQ_CST);
}

int32_t CompareSwap(SharedWord *word, int32_t desired, int32_t expected) {
  __atomic_compare_exchange_n(SharedWordAccess::Of(word), &expected, desired, false,
                              __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}

int32_t Increment(SharedWord *word) {
  return __atomic_add_fetch(SharedWordAccess::Of(word), 1, __ATOMIC_SEQ_CST);
}

void WriteSlot(void *slot, const void *image, size_t bytes) {
  std::memcpy(slot, image, bytes);
}

void BeginSlotRead(const void *, size_t) {}
void EndSlotRead(const void *, size_t) {}

ProcessIdentity CurrentProcess() {
  return IdentityOf(GetCurrentProcess(), GetCurrentProcessId());
}

// The system says "invalid parameter" for an id that names no process; any
// other failure (rights, resources) says nothing of the process's death.
bool NoSuchProcess() {
  return GetLastError() == ERROR_INVALID_PARAMETER;
}

KernelObject OpenProcess(const ProcessIdentity &identity, bool *ended) {
  *ended = false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, identity.id);
  if (!process) {
    // Without the right to read its times (another user's host) the id is all
    // there is to go by.
    process = ::OpenProcess(SYNCHRONIZE, FALSE, identity.id);
    if (!process) *ended = NoSuchProcess();
    return process;
  }
  const ProcessIdentity found = IdentityOf(process, identity.id);
  const bool known = identity.startLow || identity.startHigh;
  if (known && (found.startLow != identity.startLow || found.startHigh != identity.startHigh)) {
    CloseHandle(process);
    *ended = true;
    return nullptr;
  }
  return process;
}

void CloseProcess(KernelObject process) {
  if (process) CloseHandle(process);
}

}  // namespace kernel
