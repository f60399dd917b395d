#pragma once
// The server's side of the plain handshake, for a client without the guard:
// its token in slot 0 and the command event are its whole request, and the
// finish event its whole reply. docs/exchange.md (earlier builds) says what
// such a client keeps.
#include <cstdint>

#include "server_requests.h"

// Whether the request word holds a token that a plain client wrote: not one
// of the marks, and not what this side left there. A plain token that equals
// the first bytes of the last image cannot be told from a stale wake; its
// client times out rather than getting another frame.
bool PlainTokenIn(const ExchangeServer &server, int32_t word);

// Whether the command the server has just reset is a plain request. A plain
// client resets the finish event before it signals and holds the exchange
// mutex: a numbered request pending beside its token is one whose client
// died or gave up before it came.
bool PlainRequestWaits(const ExchangeServer &server, int32_t word);

// Answers the plain request in slot 0 with an image, only while its client
// still waits; otherwise its client times out and keeps its buffer.
void AnswerPlainRequest(ExchangeServer &server, FetchVideoCallback fetchVideo);
