#pragma once
// How long a client of the plain handshake, or of the first releases, waits
// for its reply before it gives up. This build's clients wait up to their cap
// instead; tests and the benchmark measure against the old bound.
#include <cstdint>

constexpr uint32_t kClientReplyTimeoutMs = 2000;
