#pragma once
// Fetches a run's frames on a thread of its own, a few frames ahead of the
// one that writes them: each frame is encoded straight out of the exchange
// region into a ring slot (one read of the region, one write), and the
// writing thread hands the slot to the pipe. The frames still come out one
// at a time and in order.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "frame_encoder.h"
#include "frame_source.h"

struct FetchAhead {
  FrameSource *source = nullptr;
  const FrameEncoder *encoder = nullptr;
  const int32_t *tokens = nullptr;  // of the frames to fetch, in order
  int32_t count = 0;
  std::vector<std::vector<uint8_t>> images;  // a ring of encoded frames
  std::vector<char> delivered;               // per slot of the ring
  HANDLE freeSlots = nullptr, filledSlots = nullptr, stop = nullptr, thread = nullptr;
  int32_t taken = 0;  // frames handed to the caller
};

// Starts fetching `count` frames; false when the thread or its signals
// cannot be made (nothing is left running then).
bool StartFetchAhead(FetchAhead *fetch, FrameSource &source, const FrameEncoder &encoder,
                     const int32_t *tokens, int32_t count);

// The next frame in order, encoded (encoder.frameBytes), once it is there;
// null when the host did not deliver it (no frame after it is fetched). Each
// stays valid until the next call.
const uint8_t *NextImage(FetchAhead *fetch);

// Stops fetching, waits for a request in flight to end and releases all.
// Safe on a record that never started.
void StopFetchAhead(FetchAhead *fetch);
