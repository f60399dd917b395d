#pragma once
// The named objects of the exchange and the rules that make them what they
// are, for both sides: the server (an output run) creates them, a client (a
// codec instance, a pipe, a test peer) opens them. Every object is named by
// the product word followed by its role; the real system uses kProductWord,
// and a benchmark or test may pass its own word to get a private set.
#include <windows.h>

#include <cstdint>

#include "exchange_guard.h"
#include "spare_slot.h"

constexpr char kProductWord[] = "Zelvanoor";

struct ExchangeNames {
  char memory[64];   // the region
  char command[64];  // a request is pending
  char finish[64];   // the reply is in the region
  char mutex[64];    // one request at a time
  char guard[64];    // request numbers and what the run serves
  char serving[64];  // owned by the thread that serves a run
};

// The names for a product word of at most 48 characters.
ExchangeNames ExchangeNamesFor(const char *productWord);

// The names every build of the product uses: "ZelvanoorMemory", ...
const ExchangeNames &ProductExchangeNames();

// What a client knows of the stamped run that serves, learnt once per run so
// that a request needs no extra call for it: the serving process, whose death
// the client waits for too, and the run's spare frame slot. The client role
// keeps it current under the exchange mutex.
struct KnownRun {
  LONG stamp = 0;            // the run it describes (0: none yet)
  HANDLE process = nullptr;  // SYNCHRONIZE access, null when it could not be opened
  bool gone = false;         // the process has ended, or did before it could be opened
  int32_t spareOffset = 0;   // the spare slot, when this client's view holds it; else 0
};

// One side's handles. The five of the plain handshake, and the guard beside
// them; a client that finds no usable guard speaks the plain handshake.
struct ExchangeObjects {
  HANDLE mapping = nullptr;
  void *view = nullptr;
  SIZE_T viewBytes = 0;  // what the view holds, learnt once when it is mapped
  HANDLE commandEvent = nullptr;
  HANDLE finishEvent = nullptr;
  HANDLE mutex = nullptr;
  HANDLE guardMapping = nullptr;
  // As mapped: for a client it may still be unset (use UsableGuard); for the
  // server that made it, set up for its run.
  ExchangeGuard *guard = nullptr;
  bool ownsRun = false;  // the server's: its close ends the guarded run
  // The server's: its spare frame slot, and whether the wait that followed
  // its last reply already saw the next request.
  SpareSlot spare;
  bool requestSeen = false;
  // The client's: how long it waits for a host that is alive but does not
  // answer, and the run that serves as it last saw it.
  DWORD hostWaitCapMs = 0;
  mutable KnownRun knownRun;

  bool complete() const { return mapping && view && commandEvent && finishEvent && mutex; }
};

enum class ExchangeSetup { kReady, kRegionFailed, kSignalsFailed };
enum class ExchangeGuarding { kGuarded, kPlainOnly };

// Server: creates the region for frames of width x height (refusing one of
// that name left too small by an earlier run), with kGuarded room for the
// spare frame slot after the first (a region left without that room by an
// earlier run serves without it) and the guard set up for a run of frameCount
// frames, then the events and the mutex. On failure the objects made so far stay in *objects
// for the caller to close in its own order.
ExchangeSetup CreateExchangeObjects(ExchangeObjects *objects, int32_t width, int32_t height,
                                    int32_t frameCount,
                                    ExchangeGuarding guarding = ExchangeGuarding::kGuarded,
                                    const char *productWord = kProductWord);

// Client: opens what exists by name; a missing object leaves its field null.
// Reads the wait cap from the environment (HostWaitCapMs).
ExchangeObjects OpenExchangeObjects(const char *productWord = kProductWord);

// How long a client waits for a stamped run whose host is alive but sends no
// reply: ZELVANOOR_HOST_WAIT_SECONDS when it holds a whole number above 0,
// else kDefaultHostWaitSeconds.
constexpr char kHostWaitVariable[] = "ZELVANOOR_HOST_WAIT_SECONDS";
constexpr DWORD kDefaultHostWaitSeconds = 300;
DWORD HostWaitCapMs();

// Either side: ends the run first when this side owns it, then closes every
// handle present. Safe on a partly made or empty record.
void CloseExchangeObjects(ExchangeObjects *objects);

// One serving run at a time across all hosts: the claim is a mutex owned by
// the serving thread (an abandoned one, left by a host that died, is taken
// over). Null when another run serves or the mutex cannot be made.
HANDLE ClaimServingRun(const char *productWord = kProductWord);
void ReleaseServingRun(HANDLE claim);
