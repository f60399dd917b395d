#pragma once
// The client's side of the plain handshake, for a server without the guard:
// the token into slot 0, the command event, the image in slot 0 once the
// finish event is set. docs/exchange.md (earlier builds) says what such a
// client keeps.
#include <cstdint>

#include "exchange_client.h"

// One frame of a server without the guard; takes and releases the exchange
// mutex.
FrameReply RequestPlainFrame(ExchangeClient &client, int32_t frame, const FrameSink &sink,
                             int32_t bytes);
