#pragma once
// The Win32 calls that the role files of earlier releases make, on the
// checker's model of the kernel: each is the model's operation of the same
// meaning, a scheduling point like the current roles' calls. Only what those
// files call is here. Their guard's shared words (SharedLong) are model words,
// so that every read and write of one is a scheduling point as well.
#include <cstddef>
#include <cstdint>

#include "exchange_kernel.h"
#include "releases.h"

using HANDLE = void *;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int;
using SIZE_T = size_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD SYNCHRONIZE = 0x00100000;

// A word of the guard as an earlier release declared it (volatile LONG): a
// load wherever it is read, a store wherever it is written.
struct SharedLong {
  int32_t word;
  operator LONG() const;
  SharedLong &operator=(LONG value);
  SharedLong &operator=(const SharedLong &) = delete;
};

LONG InterlockedExchange(SharedLong *target, LONG value);
LONG InterlockedCompareExchange(SharedLong *target, LONG exchange, LONG comparand);
LONG InterlockedIncrement(SharedLong *target);

DWORD WaitForSingleObject(HANDLE object, DWORD ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *objects, BOOL all, DWORD ms);
DWORD SignalObjectAndWait(HANDLE signal, HANDLE waitOn, DWORD ms, BOOL alertable);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE object);
DWORD GetTickCount();
DWORD GetCurrentProcessId();
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD id);

// Inside a release's namespace, its std::memcpy, ReadFrameToken and
// WriteFrameToken are the region's; every other name of std is the library's.
#define ZV_RELEASE_REGION_ACCESS                                  \
  namespace std {                                                 \
  using namespace ::std;                                          \
  inline void *memcpy(void *to, const void *from, size_t bytes) { \
    return ::releases::RegionCopy(to, from, bytes);               \
  }                                                               \
  }                                                               \
  inline int32_t ReadFrameToken(const void *bytes) {              \
    return ::releases::RegionReadToken(bytes);                    \
  }                                                               \
  inline void WriteFrameToken(void *bytes, int32_t token) {       \
    ::releases::RegionWriteToken(bytes, token);                   \
  }
