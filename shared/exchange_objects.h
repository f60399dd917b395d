#pragma once
// The named objects of the exchange, made and opened with the Win32 calls,
// behind the two roles' records: the server (an output run) creates them, a
// client (a codec instance, the pipe, a test peer) opens them. Every object is
// named by the product word followed by its role; the real system uses
// kProductWord, and a benchmark or test may pass its own word to get a
// private set.
#include <windows.h>

#include <cstdint>

#include "exchange_client.h"
#include "exchange_server.h"
#include "exchange_timing.h"

constexpr char kProductWord[] = "Zelvanoor";

struct ExchangeNames {
  char memory[64];   // the region
  char command[64];  // a request is pending
  char finish[64];   // the reply is in the region
  char mutex[64];    // one request at a time
  char guard[64];    // request numbers and what the run serves
  char serving[64];  // owned by the thread that serves a run
  char reply[64];    // a numbered reply is in the region
  char request[64];  // a numbered request, or a released spare slot, waits
};

// The names for a product word of at most 48 characters.
ExchangeNames ExchangeNamesFor(const char *productWord);

// The names every build of the product uses: "ZelvanoorMemory", ...
const ExchangeNames &ProductExchangeNames();

enum class ExchangeSetup { kReady, kRegionFailed, kSignalsFailed };
enum class ExchangeGuarding { kGuarded, kPlainOnly };

// Server: creates the region for frames of the run's shape (refusing one of
// that name left too small by an earlier run), with kGuarded room for the
// spare frame slot after the first (a region left without that room by an
// earlier run serves without it) and the guard set up for the run, then the
// events and the mutex. On failure the objects made so far stay in *server
// for the caller to close in its own order.
ExchangeSetup CreateExchangeObjects(ExchangeServer *server, const RunShape &shape,
                                    ExchangeGuarding guarding = ExchangeGuarding::kGuarded,
                                    const char *productWord = kProductWord);

// Client: opens what exists by name; a missing object leaves its field null.
// Reads the wait cap from the environment (HostWaitCapMs).
ExchangeClient OpenExchangeObjects(const char *productWord = kProductWord);

// Server: an identity for a run that starts now in this process (run_identity.h).
RunIdentity NewRunIdentity();

// The wait cap this process's environment sets (kHostWaitVariable).
uint32_t HostWaitCapMs();

// Either side: the server ends its run first, then every handle present is
// closed. Safe on a partly made or empty record.
void CloseExchangeObjects(ExchangeServer *server);
void CloseExchangeObjects(ExchangeClient *client);

// One serving run at a time across all hosts: the claim is a mutex owned by
// the serving thread (an abandoned one, left by a host that died, is taken
// over). Null when another run serves or the mutex cannot be made.
HANDLE ClaimServingRun(const char *productWord = kProductWord);
void ReleaseServingRun(HANDLE claim);
