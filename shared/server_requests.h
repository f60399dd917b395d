#pragma once
// What the server's files share about the request that woke it: which
// generation of client it comes from, and the rules that follow from that.
#include <cstdint>

#include "exchange_server.h"

// Which generation of client numbered a request, told by what it wrote into
// the guard before the number.
enum class RequestFrom {
  // This build's, waiting on the reply event and asking through the request
  // event, which no client of another build touches.
  kReplyEventClient,
  // One that knows the spare slot and waits on the finish event: 1.1's, or
  // this build's opened while a run of an earlier build served.
  kSpareClient,
  // Any other: 1.0's among them, which writes its token into slot 0 after
  // the number and only then signals.
  kEarliestClient,
};

RequestFrom GenerationOf(const ExchangeServer &server, int32_t serial);

// Whether the guard holds a numbered request that no reply has settled.
bool NumberedPending(const ExchangeGuard *guard);

// Whether the pending numbered request may be answered before its signal:
// its client wrote all it writes before the number.
bool AnswerableUnsignalled(const ExchangeServer &server);

// Whether the run has frame `frame`: its own account; the guard's copy is
// for clients.
bool RunOffers(const ExchangeServer &server, int32_t frame);

// Copies the host's image into slot 0 and keeps its first bytes: a plain
// client's token is seen by having changed them.
void WriteSlotZero(ExchangeServer &server, const void *image);

// What a wake the server has just reset stood for.
enum class Wake { kNumbered, kPlain, kRelease, kNothing };
