#include "plain_handshake_client.h"

#include "exchange_region.h"

namespace {

// Its replies carry no number, so a reply that came after we gave up would be
// taken by the next request for its own: we wait as long as for any host,
// the cap, holding the mutex, and the only reply that can come is ours.
FrameReply AskPlainServer(ExchangeClient &client, int32_t frame, const FrameSink &sink,
                          int32_t bytes) {
  if (bytes <= 0 || uint64_t(bytes) > client.viewBytes) return kFrameRefused;
  if (client.plainServerGaveUp) return kFrameCapReached;
  kernel::Store(RequestWord(client.view), frame);
  kernel::Reset(client.finishEvent);
  const Woke woke =
      kernel::SignalAndWait(client.commandEvent, client.finishEvent, client.hostWaitCapMs);
  if (woke != Woke::kFirst) {
    // Withdrawn: no later turn, of this run or the next, may answer it.
    kernel::Reset(client.commandEvent);
    if (woke != Woke::kTimedOut) return kFrameUnanswered;
    client.plainServerGaveUp = true;
    return kFrameCapReached;
  }
  Deliver(sink, client.view, bytes);
  return kFrameDelivered;
}

}  // namespace

FrameReply RequestPlainFrame(ExchangeClient &client, int32_t frame, const FrameSink &sink,
                             int32_t bytes) {
  const Woke claim = kernel::Wait(client.mutex, client.hostWaitCapMs);
  if (claim == Woke::kTimedOut) return kFrameCapReached;
  if (claim == Woke::kAbandoned) {
    // Another client died holding the mutex, and the server may still answer
    // its request: make none, but hand the mutex on.
    kernel::Release(client.mutex);
    return kFrameUnanswered;
  }
  if (claim != Woke::kFirst) return kFrameUnanswered;
  const FrameReply reply = AskPlainServer(client, frame, sink, bytes);
  kernel::Release(client.mutex);
  return reply;
}
