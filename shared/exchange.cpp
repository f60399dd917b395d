#include "exchange.h"

#include <cstring>

#include "exchange_guard.h"

namespace {

// A request that arrived while the host was still rendering means the client
// we were rendering for has given up and released the mutex: the region now
// holds, or is about to hold, somebody else's request.
bool NewerRequestPending(HANDLE commandEvent) {
  return WaitForSingleObject(commandEvent, 0) == WAIT_OBJECT_0;
}

bool RunOffers(const ExchangeGuard *guard, int32_t frame) {
  return frame >= 0 && frame < guard->frameCount;
}

// A request of a client without the guard: the token is in the region and
// nothing tells its replies apart, so answer only with an image and only while
// its client still waits.
void AnswerPlainRequest(void *view, HANDLE commandEvent, HANDLE finishEvent, int32_t bytes,
                        FetchVideoCallback fetchVideo, const ExchangeGuard *guard) {
  const int32_t frame = ReadFrameToken(view);
  if (guard && !RunOffers(guard, frame)) return;
  const void *image = fetchVideo(frame);
  if (!image || NewerRequestPending(commandEvent)) return;
  std::memcpy(view, image, uint32_t(bytes));
  SetEvent(finishEvent);
}

// A numbered request: its token is in the guard, safe from a late reply's
// copy, and the reply carries the number it answers.
void AnswerNumberedRequest(void *view, HANDLE finishEvent, int32_t bytes,
                           FetchVideoCallback fetchVideo, ExchangeGuard *guard, LONG serial) {
  const int32_t frame = guard->requestToken;
  const void *image = RunOffers(guard, frame) ? fetchVideo(frame) : nullptr;
  // Its client gave up while the host rendered: it withdrew the request, or a
  // newer one has taken its place and waits for its own turn.
  if (guard->requestSerial != serial || guard->replySerial == serial) return;
  if (image) std::memcpy(view, image, uint32_t(bytes));
  guard->replyStatus = image ? kReplyImage : kReplyNoImage;
  InterlockedExchange(&guard->replySerial, serial);
  SetEvent(finishEvent);
}

// The guard's view of a client request; false when the serving run cannot
// answer it, so that no request is made at all.
bool RunCanAnswer(const ExchangeGuard *guard, int32_t frame, int32_t byteCount) {
  return guard->serving != kNotServing && byteCount == guard->frameImageSize &&
         RunOffers(guard, frame);
}

// A client asks at most this many runs for one frame: the one that served when
// it asked, and the next ones if a run boundary withdrew its request.
constexpr int kRunsAsked = 3;

// What came of one numbered request.
enum class Outcome { kImage, kNoImage, kWithdrawn, kUnanswered, kHostGone, kCapReached };

Outcome StatusOf(const ExchangeGuard *guard) {
  switch (guard->replyStatus) {
    case kReplyImage:
      return Outcome::kImage;
    case kReplyWithdrawn:
      return Outcome::kWithdrawn;
    default:
      return Outcome::kNoImage;
  }
}

// The serving process of a stamped run, opened once per run. One that cannot
// be opened has ended: its id names no process any more.
const ServingProcess &WatchServingProcess(const ExchangeObjects &client, const ExchangeGuard *guard,
                                          LONG stamp) {
  ServingProcess &watch = client.servingProcess;
  if (watch.stamp == stamp) return watch;
  if (watch.process) CloseHandle(watch.process);
  watch = ServingProcess();
  watch.stamp = stamp;
  const DWORD id = DWORD(guard->servingProcessId);
  // The id belongs to the stamp only while the stamp is still there.
  if (guard->serving != stamp) return watch;
  watch.process = OpenProcess(SYNCHRONIZE, FALSE, id);
  watch.gone = !watch.process;
  return watch;
}

// Waits for the reply to `serial`, signalling the request in the same call.
// A stamped run is waited for until it answers, ends (its teardown withdraws
// the request and signals), its process dies or the cap passes; a run without
// stamp for kClientReplyTimeoutMs.
Outcome AwaitReply(const ExchangeObjects &client, const ExchangeGuard *guard, LONG serial,
                   LONG stamp, HANDLE process) {
  const bool stamped = IsStamped(stamp);
  const DWORD limit = stamped ? client.hostWaitCapMs : kClientReplyTimeoutMs;
  const DWORD start = GetTickCount();
  ResetEvent(client.finishEvent);
  // The first wait leaves the process out, so that the common case costs one
  // call; a host that dies in it is noticed when it ends.
  const DWORD first = stamped && limit > kClientFirstWaitMs ? kClientFirstWaitMs : limit;
  DWORD woke = SignalObjectAndWait(client.commandEvent, client.finishEvent, first, FALSE);
  bool processWaited = false;
  for (;;) {
    if (guard->replySerial == serial) return StatusOf(guard);
    if (woke == WAIT_OBJECT_0) {
      // The reply to an earlier request that came late, or a signal meant for
      // another client: ours is still pending under its own number. Look at
      // the number again after the reset, in case ours came just before it.
      ResetEvent(client.finishEvent);
      if (guard->replySerial == serial) return StatusOf(guard);
    } else if (woke == WAIT_OBJECT_0 + 1 && processWaited) {
      return Outcome::kHostGone;
    } else if (woke != WAIT_TIMEOUT) {
      return Outcome::kUnanswered;
    }
    const DWORD spent = GetTickCount() - start;
    if (spent >= limit) return stamped ? Outcome::kCapReached : Outcome::kUnanswered;
    if (stamped && process) {
      const HANDLE either[] = {client.finishEvent, process};
      woke = WaitForMultipleObjects(2, either, FALSE, limit - spent);
      processWaited = true;
    } else {
      woke = WaitForSingleObject(client.finishEvent, limit - spent);
    }
  }
}

// No later turn, of this run or the next, may answer a request its client
// gave up on.
void Withdraw(const ExchangeObjects &client, ExchangeGuard *guard, LONG serial) {
  ResetEvent(client.commandEvent);
  InterlockedExchange(&guard->replySerial, serial);
}

// A run whose process died has ended: clients that ask after this one learn
// it without a wait.
void EndRunOfDeadHost(const ExchangeObjects &client, ExchangeGuard *guard, LONG stamp) {
  client.servingProcess.gone = true;
  InterlockedCompareExchange(&guard->serving, kNotServing, stamp);
}

FrameReply AskGuardedRun(const ExchangeObjects &client, ExchangeGuard *guard, int32_t frame,
                         void *output, int32_t byteCount) {
  for (int run = 1;; ++run) {
    const LONG stamp = guard->serving;
    if (stamp == kNotServing) return kFrameRunEnded;
    if (!RunCanAnswer(guard, frame, byteCount)) return kFrameRefused;
    HANDLE process = nullptr;
    if (IsStamped(stamp)) {
      const ServingProcess &watch = WatchServingProcess(client, guard, stamp);
      if (watch.gone) return kFrameHostGone;
      if (guard->stalledStamp == stamp) return kFrameCapReached;
      process = watch.process;
    }

    const LONG serial = NextSerial(guard->requestSerial);
    guard->requestToken = frame;
    InterlockedExchange(&guard->requestSerial, serial);
    // A run that ended or changed after we looked may not have seen the
    // number: the request goes to no run then.
    const Outcome outcome = guard->serving == stamp
                                ? AwaitReply(client, guard, serial, stamp, process)
                                : Outcome::kWithdrawn;
    switch (outcome) {
      case Outcome::kImage:
        std::memcpy(output, client.view, uint32_t(byteCount));
        return kFrameDelivered;
      case Outcome::kNoImage:
        return kFrameRefused;
      default:
        break;
    }
    Withdraw(client, guard, serial);
    if (outcome == Outcome::kHostGone) EndRunOfDeadHost(client, guard, stamp);
    if (outcome == Outcome::kCapReached) {
      InterlockedCompareExchange(&guard->stalledStamp, stamp, 0);
      return kFrameCapReached;
    }
    if (outcome == Outcome::kUnanswered) return kFrameUnanswered;
    // Withdrawn at a run boundary, or left by a host that died: the run that
    // serves now, if another one does, is asked.
    const LONG now = guard->serving;
    if (run == kRunsAsked || now == kNotServing || now == stamp)
      return outcome == Outcome::kHostGone ? kFrameHostGone : kFrameRunEnded;
  }
}

// The plain handshake, for a server without the guard.
FrameReply AskPlainServer(const ExchangeObjects &client, const void *input, void *output,
                          int32_t byteCount) {
  std::memcpy(client.view, input, 4);
  ResetEvent(client.finishEvent);
  if (SignalObjectAndWait(client.commandEvent, client.finishEvent, kClientReplyTimeoutMs, FALSE) !=
      WAIT_OBJECT_0) {
    // Withdraw it: no later turn, of this run or the next, may answer it.
    ResetEvent(client.commandEvent);
    return kFrameUnanswered;
  }
  std::memcpy(output, client.view, uint32_t(byteCount));
  return kFrameDelivered;
}

}  // namespace

void ServeFrameRequest(const ExchangeObjects &server, int32_t width, int32_t height,
                       FetchVideoCallback fetchVideo) {
  void *const view = server.view;
  const HANDLE commandEvent = server.commandEvent;
  const HANDLE finishEvent = server.finishEvent;
  ExchangeGuard *const guard = server.guard;
  // The loop turns again: a client that gave up on this host may ask again.
  if (guard && guard->stalledStamp != 0) InterlockedExchange(&guard->stalledStamp, 0);
  if (WaitForSingleObject(commandEvent, kServerPollMs) != WAIT_OBJECT_0) return;
  // Reset the command before the reply is signalled: a client woken by the
  // reply may set the command for its next request at once, and a reset after
  // that would erase the request.
  ResetEvent(commandEvent);
  const int32_t bytes = FrameImageSize(width, height);
  const LONG serial = guard ? guard->requestSerial : 0;
  if (guard && serial != guard->replySerial)
    AnswerNumberedRequest(view, finishEvent, bytes, fetchVideo, guard, serial);
  else
    AnswerPlainRequest(view, commandEvent, finishEvent, bytes, fetchVideo, guard);
}

FrameReply RequestFrame(const ExchangeObjects &client, const void *input, void *output,
                        int32_t byteCount) {
  ExchangeGuard *const guard = UsableGuard(client.guard);
  const DWORD claim = WaitForSingleObject(client.mutex, INFINITE);
  if (claim == WAIT_ABANDONED && !guard) {
    // Another client died holding the mutex and a plain server may still
    // answer its request: make none, but hand the mutex on.
    ReleaseMutex(client.mutex);
    return kFrameUnanswered;
  }
  // With the guard an abandoned mutex is simply ours: our request carries a
  // new number, so nothing the dead client started can be taken for its reply.
  if (claim != WAIT_OBJECT_0 && claim != WAIT_ABANDONED) return kFrameUnanswered;
  const FrameReply reply =
      guard ? AskGuardedRun(client, guard, ReadFrameToken(input), output, byteCount)
            : AskPlainServer(client, input, output, byteCount);
  ReleaseMutex(client.mutex);
  return reply;
}
