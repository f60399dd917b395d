#pragma once
// The spare frame slot: a second frame image in the region, after the one at
// offset 0, into which a stamped run renders the frame that an in-order reader
// will ask for next while the reader works on the current one. Both sides'
// rules for it live here.
//
// The slot has one writer, the serving thread, and is written only while no
// client can read it. A frame rendered into it is published by its number in
// the guard (spareFrame). A reader takes it by swapping that number for
// kNoSpareFrame (or the server lends it, in a reply that names the slot),
// reads it, and then counts itself out (spareReleases) and wakes the server.
// Only that count frees the slot: a reader that died while it read keeps it,
// and the run renders ahead no more, which is slower but never tears a frame.
#include <cstdint>

#include "exchange_guard.h"

// Frames larger than this get no spare slot: two of them would crowd a
// 32-bit client's address space.
constexpr int32_t kSpareSlotLargestFrame = 64 << 20;

// Where the spare slot begins for frames of `frameImageSize` bytes (0: the run
// gets none), and the region that holds both slots.
int32_t SpareSlotOffset(int32_t frameImageSize);
int64_t RegionBytes(int32_t frameImageSize, int32_t spareOffset);

// Server side: the serving thread's own account of the slot.
struct SpareSlot {
  enum Use { kFree, kReady, kTaken };
  int32_t offset = 0;          // in the region; 0: the run has no spare slot
  Use use = kFree;             // kReady: published; kTaken: a reader has it
  int32_t frame = -1;          // the frame it holds while ready or taken
  int32_t next = -1;           // the frame to render into it next; -1: none
  int32_t lastServed = -2;     // the last frame a client that knows the slot got
  int32_t renderedEarly = -1;  // the last frame rendered before the slot was free for it
  int32_t releasesSeen = 0;
};

// Server: takes note of readers that finished with the slot. A taken frame
// says the reader goes in order, so the frame after it is rendered next.
void NoteSpareReleases(const ExchangeGuard *guard, SpareSlot *spare, int32_t frameCount);

// Server: true when the slot is free and a frame is planned for it.
bool SpareRenderDue(const SpareSlot &spare);

// Server: true when the slot still holds a frame and the one after it is
// planned and has not been rendered early yet: the host can render it while
// the reader copies and works, and the copy into the slot follows once the
// reader is through. Either this or SpareRenderDue means work for the server.
bool SpareEarlyRenderDue(const SpareSlot &spare);
bool SpareWorkDue(const SpareSlot &spare);

// Server: copies `image`, the host's rendering of `frame`, into the free slot
// and publishes it; plans the frame after it.
void PublishIntoSpare(void *view, ExchangeGuard *guard, SpareSlot *spare, int32_t frame,
                      const void *image, int32_t frameImageSize, int32_t frameCount);

// Server, for a request of a client that knows the slot: true when the slot
// holds `frame` and nobody took it, which is then lent to that request. A
// ready frame of another number is discarded; a slot a reader still has is
// left to it.
bool LendSpareFor(ExchangeGuard *guard, SpareSlot *spare, int32_t frame);

// Server: a lent frame whose request was withdrawn before the reply was
// settled will not be read.
void ReturnUnreadSpare(SpareSlot *spare);

// Server: `frame` was served to a client that knows the slot; plans the next
// frame for the slot when the reader goes in order.
void NoteFrameServed(SpareSlot *spare, int32_t frame, bool delivered, int32_t frameCount);

// Client, holding the exchange mutex: takes the frame published in the slot
// when it is `frame`. The caller reads it and then releases the slot.
bool TakeSpareFrame(ExchangeGuard *guard, int32_t frame);

// Client, holding the exchange mutex, after reading the slot: counts itself
// out and wakes the server through `wake`.
void ReleaseSpare(ExchangeGuard *guard, void *view, KernelObject wake);
