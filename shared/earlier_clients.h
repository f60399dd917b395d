#pragma once
// The command event, as the server reads it: the request of a plain client,
// or of a client of an earlier build (1.0, 1.1), which know no other event.
// docs/exchange.md (earlier builds) tells what each expects.
#include <cstdint>

#include "server_requests.h"

// What a command the server has just reset stands for, `word` being what
// slot 0's request word holds: kNumbered, kPlain, or kNothing when it stands
// for no request (one served before its command came).
Wake ClassifyCommand(const ExchangeServer &server, int32_t word);
