#pragma once
// How long each side of the exchange waits, and for what.
#include <cstdint>

constexpr uint32_t kServerPollMs = 250;  // how long the serving loop waits for a request
// How long a client waits for a stamped run before it looks at the serving
// process too; the host's death is noticed within this much.
constexpr uint32_t kClientFirstWaitMs = 250;

// How long a client waits for a stamped run whose host is alive but sends no
// reply: ZELVANOOR_HOST_WAIT_SECONDS when it holds a whole number above 0,
// else kDefaultHostWaitSeconds.
constexpr char kHostWaitVariable[] = "ZELVANOOR_HOST_WAIT_SECONDS";
constexpr uint32_t kDefaultHostWaitSeconds = 300;

// Milliseconds left of `budget` since `start`, on a clock that wraps.
inline uint32_t MillisecondsLeft(uint32_t now, uint32_t start, uint32_t budget) {
  const uint32_t spent = now - start;
  return spent < budget ? budget - spent : 0;
}
