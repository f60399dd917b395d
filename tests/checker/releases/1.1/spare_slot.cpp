#include "spare_slot.h"

#include <cstring>

#include "frame_image.h"

namespace {

uint8_t *SlotAt(void *view, int32_t offset) {
  return static_cast<uint8_t *>(view) + offset;
}

void PlanAfter(SpareSlot *spare, int32_t frame, int32_t frameCount) {
  spare->lastServed = frame;
  spare->next = frame >= 0 && frame < frameCount - 1 ? frame + 1 : -1;
}

}  // namespace

int32_t SpareSlotOffset(int32_t frameImageSize) {
  if (frameImageSize <= 0 || frameImageSize > kSpareSlotLargestFrame) return 0;
  // Its own cache lines, so that the two slots' copies never share one.
  return (frameImageSize + 63) & ~63;
}

int64_t RegionBytes(int32_t frameImageSize, int32_t spareOffset) {
  return spareOffset ? int64_t(spareOffset) + frameImageSize : frameImageSize;
}

void NoteSpareReleases(const ExchangeGuard *guard, SpareSlot *spare, int32_t frameCount) {
  const LONG releases = guard->spareReleases;
  if (releases == spare->releasesSeen) return;
  spare->releasesSeen = releases;
  // Only one client at a time can hold the slot, and it counts itself out
  // after its copy: whatever was ready or lent is free now.
  if (spare->use == SpareSlot::kFree) return;
  spare->use = SpareSlot::kFree;
  PlanAfter(spare, spare->frame, frameCount);
}

bool SpareRenderDue(const SpareSlot &spare) {
  return spare.offset && spare.use == SpareSlot::kFree && spare.next >= 0;
}

bool SpareEarlyRenderDue(const SpareSlot &spare) {
  return spare.offset && spare.use != SpareSlot::kFree && spare.next >= 0 &&
         spare.next == spare.frame + 1 && spare.renderedEarly != spare.next;
}

bool SpareWorkDue(const SpareSlot &spare) {
  return SpareRenderDue(spare) || SpareEarlyRenderDue(spare);
}

void PublishIntoSpare(void *view, ExchangeGuard *guard, SpareSlot *spare, int32_t frame,
                      const void *image, int32_t frameImageSize, int32_t frameCount) {
  std::memcpy(SlotAt(view, spare->offset), image, uint32_t(frameImageSize));
  spare->frame = frame;
  spare->use = SpareSlot::kReady;
  spare->next = frame < frameCount - 1 ? frame + 1 : -1;
  // The number goes out after the image: a client that sees it finds the
  // whole frame.
  InterlockedExchange(&guard->spareFrame, frame);
}

// A request comes only from the client that holds the exchange mutex, so any
// client that read the slot before it has counted itself out by now (or died
// holding the mutex): the slot is free, and the count is taken as it stands.
void FreeAfterEarlierReader(const ExchangeGuard *guard, SpareSlot *spare, int32_t frameCount) {
  spare->use = SpareSlot::kFree;
  spare->releasesSeen = guard->spareReleases;
  PlanAfter(spare, spare->frame, frameCount);
}

bool LendSpareFor(ExchangeGuard *guard, SpareSlot *spare, int32_t frame, int32_t frameCount) {
  if (spare->use == SpareSlot::kLent) FreeAfterEarlierReader(guard, spare, frameCount);
  if (spare->use != SpareSlot::kReady) return false;
  const LONG held = InterlockedCompareExchange(&guard->spareFrame, kNoSpareFrame, spare->frame);
  if (held != spare->frame) {
    // Taken straight from the slot by an earlier reader.
    FreeAfterEarlierReader(guard, spare, frameCount);
    return false;
  }
  if (spare->frame == frame) {
    spare->use = SpareSlot::kLent;
    return true;
  }
  // Nobody took it, and nobody can now: discarded.
  spare->use = SpareSlot::kFree;
  return false;
}

void ReturnUnreadSpare(SpareSlot *spare) {
  spare->use = SpareSlot::kFree;
}

void NoteFrameServed(SpareSlot *spare, int32_t frame, bool delivered, int32_t frameCount) {
  const bool inOrder = frame == spare->lastServed + 1;
  PlanAfter(spare, frame, frameCount);
  if (!inOrder || !delivered) spare->next = -1;
}

bool TakeSpareFrame(ExchangeGuard *guard, void *view, HANDLE commandEvent, int32_t offset,
                    int32_t frame, void *output, int32_t byteCount) {
  if (guard->spareFrame != frame ||
      InterlockedCompareExchange(&guard->spareFrame, kNoSpareFrame, frame) != frame)
    return false;
  std::memcpy(output, SlotAt(view, offset), uint32_t(byteCount));
  ReleaseSpare(guard, view, commandEvent);
  return true;
}

void ReleaseSpare(ExchangeGuard *guard, void *view, HANDLE commandEvent) {
  WriteFrameToken(view, kSpareReleasedToken);
  InterlockedIncrement(&guard->spareReleases);
  SetEvent(commandEvent);
}
