#pragma once
// Everything the exchange's two roles ask of the operating system, and nothing
// more: events, the exchange mutex, waits with time-outs, the serving
// process, the words of the guard and the region that another process may
// touch, and the copies of frame images into and out of the region.
//
// The roles (exchange_server.cpp, exchange_client.cpp, exchange_guard.cpp,
// spare_slot.cpp) include no system header and call nothing else, so the
// same code runs in two worlds: the DLLs link kernel_win32.cpp, a thin layer
// over the Win32 calls; the interleaving checker (tests/checker) links a model
// in which every call below is a point where another process may run, time
// is virtual and a process may die. No call is made per byte: a copy is one
// call, and the Win32 layer adds nothing to a frame but a function call per
// kernel operation.
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define ZV_CDECL __cdecl
#else
#define ZV_CDECL
#endif

// A 32-bit word of shared memory that another process may read or write at
// any time: the guard's fields and the region's request word. Its value is
// reachable only through the word operations of namespace kernel below, so a
// plain read or write of one does not compile, and every access is a point
// where the interleaving checker lets another process run or die. A word is
// never copied: it lives in a mapped view, and a copy would be a plain read.
class SharedWord {
 public:
  SharedWord() = default;
  SharedWord(const SharedWord &) = delete;
  SharedWord &operator=(const SharedWord &) = delete;

 private:
  volatile int32_t value_;
  friend struct SharedWordAccess;
};

// An event, a mutex or a process; null where there is none.
using KernelObject = void *;

// What a wait came back with. kSecond only from WaitEither.
enum class Woke { kFirst, kSecond, kAbandoned, kTimedOut, kFailed };

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// A process as the guard names it: its id, and when it started, so that an id
// that the system has given to another process since is not taken for it.
struct ProcessIdentity {
  uint32_t id = 0;
  uint32_t startLow = 0;
  uint32_t startHigh = 0;
};

namespace kernel {

// Waits for one object (an event, a mutex to own, a process to end).
Woke Wait(KernelObject object, uint32_t ms);
// Waits for whichever of two objects comes first.
Woke WaitEither(KernelObject first, KernelObject second, uint32_t ms);
// Sets `signal` and waits for `waitOn`, in one call that is not atomic
// (SignalObjectAndWait): another thread may see the signal, and act on it,
// before the caller waits. It saves a call, nothing more.
Woke SignalAndWait(KernelObject signal, KernelObject waitOn, uint32_t ms);
bool IsSet(KernelObject event);
void Set(KernelObject event);
void Reset(KernelObject event);
void Release(KernelObject mutex);
uint32_t Ticks();  // milliseconds, wrapping

// Words another process reads or writes. Every access is sequentially
// consistent; none is cached by the compiler.
int32_t Load(const SharedWord *word);
void Store(SharedWord *word, int32_t value);
// Stores `desired` when the word holds `expected`; returns what it held.
int32_t CompareSwap(SharedWord *word, int32_t desired, int32_t expected);
int32_t Increment(SharedWord *word);

// A frame image into a slot of the region.
void WriteSlot(void *slot, const void *image, size_t bytes);
// Brackets every read of a slot's image, so that the checker sees a read as
// the interval it is.
void BeginSlotRead(const void *slot, size_t bytes);
void EndSlotRead(const void *slot, size_t bytes);

ProcessIdentity CurrentProcess();
// A handle to wait on for the process `identity` names, or null. *ended says
// why it is null: the process has ended (its id is unused, or used by another
// process now), or it could not be opened for another reason (rights).
KernelObject OpenProcess(const ProcessIdentity &identity, bool *ended);
void CloseProcess(KernelObject process);

}  // namespace kernel
