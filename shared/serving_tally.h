#pragma once
// What a run has served so far, for a display on another thread of the
// serving process. The serving side only adds to it, never waits on it and
// never reads what the display does; the display reads each count whole and
// may see one a little ahead of another.
#include <atomic>
#include <cstdint>

struct ServingTally {
  std::atomic<int32_t> requests{0};       // requests taken up, answered or not
  std::atomic<int32_t> framesServed{0};   // frames a client was given
  std::atomic<int32_t> highestFrame{-1};  // of the run's frames; -1 before any
};

// A request for `frame` was taken up; a frame outside the run's
// 0..frameCount-1 counts as a request but moves no mark. Safe with no tally.
inline void TallyRequest(ServingTally *tally, int32_t frame, int32_t frameCount) {
  if (!tally) return;
  tally->requests.fetch_add(1, std::memory_order_relaxed);
  // Only the serving thread writes the mark: a plain compare is enough.
  if (frame >= 0 && frame < frameCount &&
      frame > tally->highestFrame.load(std::memory_order_relaxed))
    tally->highestFrame.store(frame, std::memory_order_relaxed);
}

// A frame went to a client. Safe with no tally.
inline void TallyServed(ServingTally *tally) {
  if (tally) tally->framesServed.fetch_add(1, std::memory_order_relaxed);
}
