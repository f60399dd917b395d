#pragma once
// The named objects of the exchange and the rules that make them what they
// are, for both sides: the server (an output run) creates them, a client (a
// codec instance, a pipe, a test peer) opens them. Every object is named by
// the product word followed by its role; the real system uses kProductWord,
// and a benchmark or test may pass its own word to get a private set.
#include <windows.h>

#include <cstdint>

#include "exchange_guard.h"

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

// One side's handles. The five of the plain handshake, and the guard beside
// them; a client that finds no usable guard speaks the plain handshake.
struct ExchangeObjects {
  HANDLE mapping = nullptr;
  void *view = nullptr;
  HANDLE commandEvent = nullptr;
  HANDLE finishEvent = nullptr;
  HANDLE mutex = nullptr;
  HANDLE guardMapping = nullptr;
  // As mapped: for a client it may still be unset (use UsableGuard); for the
  // server that made it, set up for its run.
  ExchangeGuard *guard = nullptr;
  bool ownsRun = false;  // the server's: its close ends the guarded run

  bool complete() const { return mapping && view && commandEvent && finishEvent && mutex; }
};

enum class ExchangeSetup { kReady, kRegionFailed, kSignalsFailed };
enum class ExchangeGuarding { kGuarded, kPlainOnly };

// Server: creates the region for frames of width x height (refusing one of
// that name left too small by an earlier run), with kGuarded the guard set up
// for a run of frameCount frames, then the events and the mutex, all created
// before any is judged. On failure the objects made so far stay in *objects
// for the caller to close in its own order.
ExchangeSetup CreateExchangeObjects(ExchangeObjects *objects, int32_t width, int32_t height,
                                    int32_t frameCount,
                                    ExchangeGuarding guarding = ExchangeGuarding::kGuarded,
                                    const char *productWord = kProductWord);

// Client: opens what exists by name; a missing object leaves its field null.
ExchangeObjects OpenExchangeObjects(const char *productWord = kProductWord);

// Either side: ends the run first when this side owns it, then closes every
// handle present. Safe on a partly made or empty record.
void CloseExchangeObjects(ExchangeObjects *objects);

// One serving run at a time across all hosts: the claim is a mutex owned by
// the serving thread (an abandoned one, left by a host that died, is taken
// over). Null when another run serves or the mutex cannot be made.
HANDLE ClaimServingRun(const char *productWord = kProductWord);
void ReleaseServingRun(HANDLE claim);
