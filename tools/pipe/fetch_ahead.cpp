/*
 * Runs a producer thread that fills a three-slot ring of encoded frames while the caller drains it
 * in order. Two semaphores count the free and the filled slots. The thread waits for a free slot
 * or the stop event, fetches frame i into slot i mod 3, and signals a filled one. NextImage waits
 * for a filled slot and frees the one it handed out before.
 */
#include "fetch_ahead.h"

#include <process.h>

namespace {

// Frames fetched ahead: one being written, one waiting, one being fetched.
constexpr int32_t kRingSlots = 3;

unsigned __stdcall FetchFrames(void *argument) {
  FetchAhead &fetch = *static_cast<FetchAhead *>(argument);
  const HANDLE waits[2] = {fetch.stop, fetch.freeSlots};
  for (int32_t i = 0; i < fetch.count; ++i) {
    // The stop event comes first in the list, so it wins when both are signalled. Any other result
    // than a free slot ends the thread.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
    const size_t slot = size_t(i % kRingSlots);
    EncodeTarget target{fetch.encoder, fetch.images[slot].data()};
    FrameSink sink;
    sink.take = &EncodeInto;
    sink.context = &target;
    const bool delivered = FetchFrame(*fetch.source, fetch.tokens[i], sink);
    fetch.delivered[slot] = delivered;
    ReleaseSemaphore(fetch.filledSlots, 1, nullptr);
    // An undelivered frame still signals its slot, so NextImage wakes and returns null. No later
    // frame is fetched.
    if (!delivered) return 0;
  }
  return 0;
}

void CloseIfSet(HANDLE *handle) {
  if (*handle) CloseHandle(*handle);
  *handle = nullptr;
}

}  // namespace

bool StartFetchAhead(FetchAhead *fetch, FrameSource &source, const FrameEncoder &encoder,
                     const int32_t *tokens, int32_t count) {
  fetch->source = &source;
  fetch->encoder = &encoder;
  fetch->tokens = tokens;
  fetch->count = count;
  fetch->taken = 0;
  fetch->images.assign(kRingSlots, std::vector<uint8_t>(size_t(encoder.frameBytes)));
  fetch->delivered.assign(kRingSlots, 0);
  fetch->freeSlots = CreateSemaphoreA(nullptr, kRingSlots, kRingSlots, nullptr);
  fetch->filledSlots = CreateSemaphoreA(nullptr, 0, kRingSlots, nullptr);
  fetch->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (fetch->freeSlots && fetch->filledSlots && fetch->stop)
    fetch->thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &FetchFrames, fetch, 0, nullptr));
  if (fetch->thread) return true;
  StopFetchAhead(fetch);
  return false;
}

const uint8_t *NextImage(FetchAhead *fetch) {
  // The slot handed out last time is free again.
  if (fetch->taken > 0) ReleaseSemaphore(fetch->freeSlots, 1, nullptr);
  if (WaitForSingleObject(fetch->filledSlots, INFINITE) != WAIT_OBJECT_0) return nullptr;
  const size_t slot = size_t(fetch->taken++ % kRingSlots);
  // Mirrors the thread's indexing: the fifth frame handed out (taken 4) comes from slot 1, the
  // slot the thread filled for i = 4.
  return fetch->delivered[slot] ? fetch->images[slot].data() : nullptr;
}

void StopFetchAhead(FetchAhead *fetch) {
  if (fetch->thread) {
    SetEvent(fetch->stop);
    // A request in flight is not cut short: the thread writes into the ring
    // until it ends, which the exchange's own limits bound.
    WaitForSingleObject(fetch->thread, INFINITE);
    CloseIfSet(&fetch->thread);
  }
  CloseIfSet(&fetch->freeSlots);
  CloseIfSet(&fetch->filledSlots);
  CloseIfSet(&fetch->stop);
}
