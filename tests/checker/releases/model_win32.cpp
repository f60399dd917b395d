// The Win32 calls of the earlier releases' role files, on the model.
#include <cstring>

#include "model_world.h"
#include "windows.h"

namespace {

// Every call below acts on the world the model runs now, so the same release code is driven by
// whichever world is current.
model::World &World() {
  return *model::World::Current();
}

// Maps the model's wake outcome to the Win32 wait result the release files test; kSecond becomes
// WAIT_OBJECT_0 + 1, the index of the second handle passed to WaitForMultipleObjects.
DWORD FromWoke(Woke woke) {
  switch (woke) {
    case Woke::kFirst:
      return WAIT_OBJECT_0;
    case Woke::kSecond:
      return WAIT_OBJECT_0 + 1;
    case Woke::kAbandoned:
      return WAIT_ABANDONED;
    case Woke::kTimedOut:
      return WAIT_TIMEOUT;
    case Woke::kFailed:
      return WAIT_FAILED;
  }
  // Reached only for a value outside the enum, which is read as a failed wait.
  return WAIT_FAILED;
}

// The shared region as the calling thread sees it, set by SetRegion; while it is null, every
// address counts as private memory.
thread_local uint8_t *regionBegin = nullptr;
thread_local size_t regionBytes = 0;

// Half-open range: an address equal to regionBegin + regionBytes lies outside.
bool InRegion(const void *address) {
  const auto *byte = static_cast<const uint8_t *>(address);
  return regionBegin && byte >= regionBegin && byte < regionBegin + regionBytes;
}

int32_t *Word(SharedLong *shared) {
  return &shared->word;
}

}  // namespace

// Each read of a guard word is a model load, so another process may run right before it.
SharedLong::operator LONG() const {
  const int32_t *word = &this->word;
  return World().Word("load", word, [word] { return *word; });
}

SharedLong &SharedLong::operator=(LONG value) {
  int32_t *target = &word;
  World().Word("store", target, [target, value] { return *target = value; });
  return *this;
}

// Returns the value before the swap, as the Win32 call does.
LONG InterlockedExchange(SharedLong *target, LONG value) {
  int32_t *word = Word(target);
  return World().Word("swap", word, [word, value] {
    const int32_t old = *word;
    *word = value;
    return old;
  });
}

// Stores only when the word equals comparand; the old value comes back either way, so the caller
// learns whether it won by comparing it with comparand.
LONG InterlockedCompareExchange(SharedLong *target, LONG exchange, LONG comparand) {
  int32_t *word = Word(target);
  return World().Word("compare and swap", word, [word, exchange, comparand] {
    const int32_t old = *word;
    if (old == comparand) *word = exchange;
    return old;
  });
}

LONG InterlockedIncrement(SharedLong *target) {
  int32_t *word = Word(target);
  // Adds through uint32_t so that INT32_MAX wraps to INT32_MIN without signed overflow; the new
  // value is returned.
  return World().Word("increment", word, [word] { return *word = int32_t(uint32_t(*word) + 1u); });
}

DWORD WaitForSingleObject(HANDLE object, DWORD ms) {
  return FromWoke(kernel::Wait(object, ms));
}

// Only waits on one or two handles are modelled: the wait-all flag is not used, and any count
// other than 2 waits on the first handle alone.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *objects, BOOL, DWORD ms) {
  return FromWoke(count == 2 ? kernel::WaitEither(objects[0], objects[1], ms)
                             : kernel::Wait(objects[0], ms));
}

// The alertable flag is not used.
DWORD SignalObjectAndWait(HANDLE signal, HANDLE waitOn, DWORD ms, BOOL) {
  return FromWoke(kernel::SignalAndWait(signal, waitOn, ms));
}

BOOL SetEvent(HANDLE event) {
  kernel::Set(event);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  kernel::Reset(event);
  return TRUE;
}

BOOL ReleaseMutex(HANDLE mutex) {
  kernel::Release(mutex);
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  kernel::CloseProcess(object);
  return TRUE;
}

DWORD GetTickCount() {
  return kernel::Ticks();
}

DWORD GetCurrentProcessId() {
  return kernel::CurrentProcess().id;
}

// By id alone, as those releases opened it: an id the system gave to another
// process since is taken for the host.
HANDLE OpenProcess(DWORD, BOOL, DWORD id) {
  ProcessIdentity identity;
  identity.id = id;
  // The model's report of an ended process is filled here but not passed on; the caller gets only
  // the handle.
  bool ended = false;
  return kernel::OpenProcess(identity, &ended);
}

namespace releases {

// The range is thread_local, so each thread that copies into or out of the region must set it
// first.
void SetRegion(uint8_t *region, size_t bytes) {
  regionBegin = region;
  regionBytes = bytes;
}

void *RegionCopy(void *to, const void *from, size_t bytes) {
  // A four-byte copy to the region's very start is the request word and goes through the same
  // model store as RegionWriteToken; a copy of 4 bytes to regionBegin + 4 is a slot write instead.
  if (InRegion(to) && to == regionBegin && bytes == 4) {
    int32_t token;
    std::memcpy(&token, from, 4);
    RegionWriteToken(to, token);
  } else if (InRegion(to)) {
    World().WriteSlot(to, from, bytes);
  } else if (InRegion(from)) {
    // A copy out of the region is bracketed by BeginRead and EndRead around the real copy.
    World().BeginRead(from, bytes);
    std::memcpy(to, from, bytes);
    World().EndRead(from, bytes);
  } else {
    std::memcpy(to, from, bytes);
  }
  return to;
}

int32_t RegionReadToken(const void *bytes) {
  // Outside the region the token is read with memcpy, which also serves unaligned buffers such as
  // the clients' uint8_t[4].
  if (!InRegion(bytes)) {
    int32_t token;
    std::memcpy(&token, bytes, 4);
    return token;
  }
  const auto *word = static_cast<const int32_t *>(bytes);
  return World().Word("load", word, [word] { return *word; });
}

void RegionWriteToken(void *bytes, int32_t token) {
  if (!InRegion(bytes)) {
    std::memcpy(bytes, &token, 4);
    return;
  }
  auto *word = static_cast<int32_t *>(bytes);
  World().Word("store", word, [word, token] { return *word = token; });
}

}  // namespace releases
