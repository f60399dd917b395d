#include "exchange_guard.h"

#include "frame_image.h"

namespace {

// Never kNotServing nor kServingUnstamped, whatever the count.
int32_t StampOf(int32_t runCount) {
  return int32_t(0x40000000u | (uint32_t(runCount) & 0x3FFFFFFFu));
}

// A request nobody answered stays pending across a run boundary only as
// withdrawn; true when there was one.
bool WithdrawPending(ExchangeGuard *guard, int32_t *withdrawn) {
  const int32_t pending = kernel::Load(&guard->requestSerial);
  const int32_t prior = kernel::Load(&guard->replySerial);
  if (pending == prior) return false;
  *withdrawn = pending;
  return SettleRequest(guard, pending, prior, kReplyWithdrawn);
}

}  // namespace

bool StartGuardedRun(ExchangeGuard *guard, const RunShape &shape, int32_t spareOffset,
                     const ProcessIdentity &host, int32_t *withdrawn) {
  // No client may number a request for this run before what is pending from
  // the last one is withdrawn: a run that is not serving is asked nothing.
  // A client that numbered against the last run finds the stamp changed and
  // withdraws its request itself.
  kernel::Store(&guard->serving, kNotServing);
  const bool wasPending = WithdrawPending(guard, withdrawn);
  guard->frameImageSize = FrameImageSize(shape.width, shape.height);
  guard->frameCount = shape.frameCount;
  guard->width = shape.width;
  guard->height = shape.height;
  guard->bitCount = kFrameBitCount;
  guard->rate = shape.rate;
  guard->scale = shape.scale;
  kernel::Store(&guard->servingProcessId, int32_t(host.id));
  guard->servingStartLow = host.startLow;
  guard->servingStartHigh = host.startHigh;
  kernel::Store(&guard->stalledStamp, 0);
  kernel::Store(&guard->spareOffset, spareOffset);
  kernel::Store(&guard->spareFrame, kNoSpareFrame);
  const int32_t runCount = NextSerial(kernel::Load(&guard->runCount));
  kernel::Store(&guard->runCount, runCount);
  const int32_t stamp = StampOf(runCount);
  kernel::Store(&guard->shapeStamp, stamp);
  guard->magic = kExchangeGuardMagic;
  // A client woken by the withdrawal finds the new run serving and may ask it.
  kernel::Store(&guard->serving, stamp);
  return wasPending;
}

bool EndGuardedRun(ExchangeGuard *guard, int32_t *withdrawn) {
  // Clients look at `serving` after they number a request, and this side
  // looks for a pending number after clearing it: one of the two sees the
  // other, so no request is left waiting for a run that has gone.
  kernel::Store(&guard->serving, kNotServing);
  kernel::Store(&guard->spareFrame, kNoSpareFrame);
  return WithdrawPending(guard, withdrawn);
}

bool SettleRequest(ExchangeGuard *guard, int32_t serial, int32_t prior, int32_t status) {
  kernel::Store(&guard->replyStatus, status);
  return kernel::CompareSwap(&guard->replySerial, serial, prior) == prior;
}

bool WithdrawRequest(ExchangeGuard *guard, int32_t serial) {
  for (;;) {
    const int32_t seen = kernel::Load(&guard->replySerial);
    if (seen == serial) return false;
    if (kernel::CompareSwap(&guard->replySerial, serial, seen) == seen) return true;
  }
}

ExchangeGuard *UsableGuard(void *guardView) {
  auto *guard = static_cast<ExchangeGuard *>(guardView);
  return guard && guard->magic == kExchangeGuardMagic ? guard : nullptr;
}

bool ShapeOfRun(const ExchangeGuard *guard, int32_t stamp, RunShape *shape) {
  if (!IsStamped(stamp) || kernel::Load(&guard->shapeStamp) != stamp) return false;
  shape->width = guard->width;
  shape->height = guard->height;
  shape->frameCount = guard->frameCount;
  shape->rate = guard->rate;
  shape->scale = guard->scale;
  // Read before the stamp is looked at again: fields of a run that began
  // meanwhile are not taken for this one's.
  return guard->bitCount == kFrameBitCount && kernel::Load(&guard->serving) == stamp;
}
