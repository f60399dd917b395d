#include "spare_slot.h"

#include "exchange_region.h"

namespace {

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
  const int32_t releases = kernel::Load(&guard->spareReleases);
  if (releases == spare->releasesSeen) return;
  spare->releasesSeen = releases;
  if (spare->use == SpareSlot::kFree) return;
  // Every release follows one take of the frame counted here, ready or
  // taken: a reader holds the exchange mutex from its take to its release,
  // and the releases are noted just before a frame is published, so no
  // release of an earlier frame is noted after a publish.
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
  kernel::WriteSlot(static_cast<uint8_t *>(view) + spare->offset, image, uint32_t(frameImageSize));
  spare->frame = frame;
  spare->use = SpareSlot::kReady;
  spare->next = frame < frameCount - 1 ? frame + 1 : -1;
  // The number goes out after the image: a client that sees it finds the
  // whole frame.
  kernel::Store(&guard->spareFrame, frame);
}

bool LendSpareFor(ExchangeGuard *guard, SpareSlot *spare, int32_t frame) {
  if (spare->use != SpareSlot::kReady) return false;
  const int32_t held = kernel::CompareSwap(&guard->spareFrame, kNoSpareFrame, spare->frame);
  if (held != spare->frame) {
    // A reader took it straight from the slot; its release frees it.
    spare->use = SpareSlot::kTaken;
    return false;
  }
  if (spare->frame == frame) {
    spare->use = SpareSlot::kTaken;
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

bool TakeSpareFrame(ExchangeGuard *guard, int32_t frame) {
  return kernel::Load(&guard->spareFrame) == frame &&
         kernel::CompareSwap(&guard->spareFrame, kNoSpareFrame, frame) == frame;
}

void ReleaseSpare(ExchangeGuard *guard, void *view, KernelObject wake) {
  kernel::Store(RequestWord(view), kSpareReleasedToken);
  kernel::Increment(&guard->spareReleases);
  kernel::Set(wake);
}
