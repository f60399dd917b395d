#include "exchange_guard.h"

namespace {

// Never kNotServing nor kServingUnstamped, whatever the count.
LONG StampOf(LONG runCount) {
  return LONG(0x40000000u | (uint32_t(runCount) & 0x3FFFFFFFu));
}

// A request nobody answered stays pending across a run boundary only as
// withdrawn: the status goes first, so that a client that sees its number
// reads the status that belongs to it. Only the client holding the exchange
// mutex can have a numbered request pending, so that is whom the signal wakes;
// a plain client never waits while one is pending.
void WithdrawPending(ExchangeGuard *guard, HANDLE finishEvent) {
  const LONG pending = guard->requestSerial;
  if (pending == guard->replySerial) return;
  InterlockedExchange(&guard->replyStatus, kReplyWithdrawn);
  InterlockedExchange(&guard->replySerial, pending);
  if (finishEvent) SetEvent(finishEvent);
}

}  // namespace

void StartGuardedRun(ExchangeGuard *guard, int32_t frameImageSize, int32_t frameCount,
                     int32_t spareOffset, HANDLE finishEvent) {
  guard->frameImageSize = frameImageSize;
  guard->frameCount = frameCount;
  guard->servingProcessId = LONG(GetCurrentProcessId());
  guard->stalledStamp = 0;
  guard->replySlot = 0;
  guard->spareOffset = spareOffset;
  InterlockedExchange(&guard->spareFrame, kNoSpareFrame);
  const LONG runCount = NextSerial(guard->runCount);
  guard->runCount = runCount;
  guard->magic = kExchangeGuardMagic;
  // The stamp is set before the withdrawal, so that a client woken by it
  // finds the new run already serving and can ask it again.
  InterlockedExchange(&guard->serving, StampOf(runCount));
  WithdrawPending(guard, finishEvent);
}

void EndGuardedRun(ExchangeGuard *guard, HANDLE finishEvent) {
  // Clients look at `serving` after they number a request, and this side
  // looks for a pending number after clearing it: one of the two sees the
  // other, so no request is left waiting for a run that has gone.
  InterlockedExchange(&guard->serving, kNotServing);
  InterlockedExchange(&guard->spareFrame, kNoSpareFrame);
  WithdrawPending(guard, finishEvent);
}

ExchangeGuard *UsableGuard(void *guardView) {
  auto *guard = static_cast<ExchangeGuard *>(guardView);
  return guard && guard->magic == kExchangeGuardMagic ? guard : nullptr;
}
