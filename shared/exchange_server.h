#pragma once
// The server role of the exchange: one turn of an output run's serving loop.
// Platform-neutral: it reaches the kernel only through exchange_kernel.h.
// docs/exchange.md tells the road of a frame, the guard, rendering ahead and
// how earlier builds are served.
#include <cstdint>

#include "exchange_guard.h"
#include "exchange_kernel.h"
#include "named_object_handles.h"
#include "serving_tally.h"
#include "spare_slot.h"

// The host's frame callback (cdecl, as every call across the host boundary).
typedef void *(ZV_CDECL *FetchVideoCallback)(int32_t frame);

// What the wait that followed the last reply already saw, so that the next
// turn serves it without waiting; kPolled: a numbered request found pending
// with no signal.
enum class Seen { kNothing, kCommand, kRequest, kPolled };

// One output run's side of the exchange, and the serving thread's own account
// of it.
struct ExchangeServer {
  uint8_t *view = nullptr;  // the region: slot 0, then the spare slot
  uint64_t viewBytes = 0;
  KernelObject commandEvent = nullptr;
  KernelObject finishEvent = nullptr;
  KernelObject replyEvent = nullptr;  // null: no client can wait on it
  KernelObject requestEvent =
      nullptr;                     // numbered requests and released slots of this build's clients
  ExchangeGuard *guard = nullptr;  // null: the run speaks only the plain handshake
  RunShape shape;
  int32_t frameBytes = 0;
  bool ownsRun = false;  // its teardown ends the guarded run
  SpareSlot spare;
  Seen seen = Seen::kNothing;
  // The request word as this side last left it in slot 0 (the first bytes of
  // the image it wrote, or what it found when the run began): a plain client
  // is told from a stale wake by having changed it.
  int32_t leftWord = 0;
  NamedObjectHandles named;
  ServingTally *tally = nullptr;  // what a display of the run reads; null: none
};

// Sets up the guard of a freshly created record for its run.
void StartServing(ExchangeServer &server, const ProcessIdentity &host);
// Ends the guarded run, waking a client that still waits.
void StopServing(ExchangeServer &server);

// One turn of the serving loop: waits up to kServerPollMs for a request and,
// if one came, answers it with the host's frame; or, with a reader in order,
// has the host render the frame it will ask for next. A turn calls fetchVideo
// once at most, and never with a token outside the run's frames. A reply is
// never written for a request that its client gave up or that a newer one
// replaced; a plain request (from a client without the guard) gets no answer
// when there is no image or a newer request waits: its client times out and
// keeps its buffer, which beats a wrong image.
void ServeFrameRequest(ExchangeServer &server, FetchVideoCallback fetchVideo);
