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
  // withdraws its request itself. Clients read the fields below only between
  // two looks at `serving`, so while it says that none serves they may be
  // rewritten one word at a time.
  kernel::Store(&guard->serving, kNotServing);
  const bool wasPending = WithdrawPending(guard, withdrawn);
  kernel::Store(&guard->frameImageSize, FrameImageSize(shape.width, shape.height));
  kernel::Store(&guard->frameCount, shape.frameCount);
  kernel::Store(&guard->width, shape.width);
  kernel::Store(&guard->height, shape.height);
  kernel::Store(&guard->bitCount, kFrameBitCount);
  kernel::Store(&guard->rate, int32_t(shape.rate));
  kernel::Store(&guard->scale, int32_t(shape.scale));
  kernel::Store(&guard->servingProcessId, int32_t(host.id));
  kernel::Store(&guard->servingStartLow, int32_t(host.startLow));
  kernel::Store(&guard->servingStartHigh, int32_t(host.startHigh));
  for (int i = 0; i < 4; ++i) kernel::Store(&guard->identity[i], int32_t(shape.identity.words[i]));
  kernel::Store(&guard->stalledStamp, 0);
  kernel::Store(&guard->spareOffset, spareOffset);
  kernel::Store(&guard->spareFrame, kNoSpareFrame);
  const int32_t runCount = NextSerial(kernel::Load(&guard->runCount));
  kernel::Store(&guard->runCount, runCount);
  const int32_t stamp = StampOf(runCount);
  kernel::Store(&guard->shapeStamp, stamp);
  kernel::Store(&guard->identityStamp, stamp);
  kernel::Store(&guard->magic, int32_t(kExchangeGuardMagic));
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
  return guard && uint32_t(kernel::Load(&guard->magic)) == kExchangeGuardMagic ? guard : nullptr;
}

bool ReadRunUnderStamp(const ExchangeGuard *guard, int32_t stamp, StampedRun *run) {
  if (!IsStamped(stamp) && stamp != kServingUnstamped) return false;
  if (kernel::Load(&guard->serving) != stamp) return false;
  *run = StampedRun();
  run->frameImageSize = kernel::Load(&guard->frameImageSize);
  run->frameCount = kernel::Load(&guard->frameCount);
  if (IsStamped(stamp)) {
    run->host.id = uint32_t(kernel::Load(&guard->servingProcessId));
    run->spareOffset = kernel::Load(&guard->spareOffset);
  }
  // A run of an earlier build leaves the later fields as some other run wrote
  // them: they are its own only under its stamp.
  if (IsStamped(stamp) && kernel::Load(&guard->shapeStamp) == stamp) {
    RunShape &shape = run->shape;
    shape.width = kernel::Load(&guard->width);
    shape.height = kernel::Load(&guard->height);
    shape.frameCount = run->frameCount;
    shape.rate = uint32_t(kernel::Load(&guard->rate));
    shape.scale = uint32_t(kernel::Load(&guard->scale));
    run->shapeStated = kernel::Load(&guard->bitCount) == kFrameBitCount;
    run->host.startLow = uint32_t(kernel::Load(&guard->servingStartLow));
    run->host.startHigh = uint32_t(kernel::Load(&guard->servingStartHigh));
    if (kernel::Load(&guard->identityStamp) == stamp)
      for (int i = 0; i < 4; ++i)
        shape.identity.words[i] = uint32_t(kernel::Load(&guard->identity[i]));
  }
  // The second look: everything above belongs to the stamp only if the run
  // that it names still serves.
  return kernel::Load(&guard->serving) == stamp;
}
