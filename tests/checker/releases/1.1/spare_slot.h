#pragma once
// The spare frame slot: a second frame image in the region, after the one at
// offset 0, into which a stamped run renders the frame that an in-order reader
// will ask for next while the reader works on the current one. Both sides'
// rules for it live here.
//
// The slot has one writer, the serving thread, and is written only while no
// client can read it: a frame rendered into it is published by its number in
// the guard (spareFrame); a client takes it by swapping that number for
// kNoSpareFrame, copies it, and then counts itself out (spareReleases) and
// wakes the server, which may then render the next frame into it. A request
// for another frame discards what the slot holds. Offset 0 stays what it
// always was: the slot of every reply to a client that does not know the
// spare, and of the plain handshake's request token.
#include <windows.h>

#include <cstdint>

#include "exchange_guard.h"

// Frames larger than this get no spare slot: two of them would crowd a
// 32-bit client's address space.
constexpr int32_t kSpareSlotLargestFrame = 64 << 20;

// Where the spare slot begins for frames of `frameImageSize` bytes (0: the run
// gets none), and the region that holds both slots.
int32_t SpareSlotOffset(int32_t frameImageSize);
int64_t RegionBytes(int32_t frameImageSize, int32_t spareOffset);

// What a client that took the spare writes at offset 0 before it wakes the
// server: no frame has this token, so the server tells the wake from a plain
// request, whose client writes its own token there.
constexpr int32_t kSpareReleasedToken = INT32_MIN;

// Server side: the serving thread's own account of the slot.
struct SpareSlot {
  enum Use { kFree, kReady, kLent };
  int32_t offset = 0;          // in the region; 0: the run has no spare slot
  Use use = kFree;             // kReady: published; kLent: a client reads it
  int32_t frame = -1;          // the frame it holds while ready or lent
  int32_t next = -1;           // the frame to render into it next; -1: none
  int32_t lastServed = -2;     // the last frame a client that knows the slot got
  int32_t renderedEarly = -1;  // the last frame rendered before the slot was free for it
  LONG releasesSeen = 0;
};

// Server: takes note of clients that finished reading the slot. A taken frame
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
// holds `frame`, which is then lent to that request; otherwise what the slot
// holds is discarded. A request that comes after a lend means its reader is
// through (it held the exchange mutex until then), so the slot is free again.
bool LendSpareFor(ExchangeGuard *guard, SpareSlot *spare, int32_t frame, int32_t frameCount);

// Server: a lent frame whose request was withdrawn will not be read.
void ReturnUnreadSpare(SpareSlot *spare);

// Server: `frame` was served to a client that knows the slot; plans the next
// frame for the slot when the reader goes in order.
void NoteFrameServed(SpareSlot *spare, int32_t frame, bool delivered, int32_t frameCount);

// Client, holding the exchange mutex: copies the frame waiting in the slot at
// `offset` into output when it is `frame`, and releases the slot.
bool TakeSpareFrame(ExchangeGuard *guard, void *view, HANDLE commandEvent, int32_t offset,
                    int32_t frame, void *output, int32_t byteCount);

// Client, holding the exchange mutex, after reading the slot: counts itself
// out and wakes the server.
void ReleaseSpare(ExchangeGuard *guard, void *view, HANDLE commandEvent);
