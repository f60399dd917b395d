#include "exchange_client.h"

#include <cstring>

#include "exchange_region.h"
#include "exchange_timing.h"
#include "frame_image.h"

namespace {

// A client asks at most this many runs for one frame: the one that served when
// it asked, and the next ones if a run boundary withdrew its request.
constexpr int kRunsAsked = 3;

// What came of one numbered request.
enum class Outcome { kImage, kNoImage, kWithdrawn, kUnanswered, kHostGone, kCapReached };

Outcome StatusOf(const ExchangeGuard *guard) {
  switch (kernel::Load(&guard->replyStatus)) {
    case kReplyImage:
      return Outcome::kImage;
    case kReplyWithdrawn:
      return Outcome::kWithdrawn;
    default:
      return Outcome::kNoImage;
  }
}

void Deliver(const FrameSink &sink, const uint8_t *image, int32_t bytes) {
  kernel::BeginSlotRead(image, uint32_t(bytes));
  sink.take(sink.context, image, bytes);
  kernel::EndSlotRead(image, uint32_t(bytes));
}

bool SameProject(const RunShape &a, const RunShape &b) {
  return a.frameCount == b.frameCount && a.rate == b.rate && a.scale == b.scale;
}

// Whether the run stamped `stamp` serves the stream asked for: frames of its
// shape, of its project where the client knows or is bound to one, with this
// frame among them, and small enough for this client's view. A run of an
// earlier build states only its frames' byte count.
bool RunServes(const ExchangeClient &client, const ExchangeGuard *guard, int32_t stamp,
               const FrameRequest &request, int32_t bytes) {
  if (bytes <= 0 || uint64_t(bytes) > client.viewBytes) return false;
  if (request.frame < 0 || request.frame >= guard->frameCount) return false;
  RunShape run;
  if (!ShapeOfRun(guard, stamp, &run)) return bytes == guard->frameImageSize;
  if (run.width != request.stream.width || run.height != request.stream.height) return false;
  const RunShape &project = request.stream.frameCount ? request.stream : client.boundProject;
  return !project.frameCount || SameProject(project, run);
}

// After a frame was delivered: a client of unstated project is bound to the
// run's from now on.
void BindProject(const ExchangeClient &client, const ExchangeGuard *guard, int32_t stamp,
                 const FrameRequest &request) {
  RunShape run;
  if (request.stream.frameCount || client.boundProject.frameCount) return;
  if (ShapeOfRun(guard, stamp, &run)) client.boundProject = run;
}

// The stamped run that serves, as this client knows it: its process opened
// once per run (one that cannot be opened, or has another start time, has
// ended), and its spare slot once this client's view is seen to hold it.
const KnownRun &KnowRun(const ExchangeClient &client, const ExchangeGuard *guard, int32_t stamp) {
  KnownRun &known = client.knownRun;
  if (known.stamp == stamp) return known;
  kernel::CloseProcess(known.process);
  known = KnownRun();
  known.stamp = stamp;
  ProcessIdentity host;
  host.id = uint32_t(kernel::Load(&guard->servingProcessId));
  const bool identified = kernel::Load(&guard->shapeStamp) == stamp;
  host.startLow = identified ? guard->servingStartLow : 0;
  host.startHigh = identified ? guard->servingStartHigh : 0;
  const int32_t spareOffset = kernel::Load(&guard->spareOffset);
  const int32_t frameBytes = guard->frameImageSize;
  // What was read belongs to the stamp only while the stamp is still there.
  if (kernel::Load(&guard->serving) != stamp) return known;
  known.process = kernel::OpenProcess(host);
  known.gone = !known.process;
  if (spareOffset > 0 && spareOffset % 4 == 0 && frameBytes > 0 &&
      client.viewBytes >= uint64_t(spareOffset) + uint64_t(frameBytes))
    known.spareOffset = spareOffset;
  return known;
}

// Waits for the reply to `serial`, whose request was signalled in the same
// call. A stamped run is waited for until it answers, ends (its teardown
// settles the request and signals), its process dies or the cap passes; a run
// without stamp for kClientReplyTimeoutMs. The finish event was reset before
// the request was numbered, so a reply that came before the signal still
// shows as a set event, and the event is reset only while no reply is there.
Outcome AwaitReply(const ExchangeClient &client, const ExchangeGuard *guard, int32_t serial,
                   int32_t stamp, KernelObject process, KernelObject signal,
                   KernelObject replyEvent) {
  const bool stamped = IsStamped(stamp);
  const uint32_t limit = stamped ? client.hostWaitCapMs : kClientReplyTimeoutMs;
  const uint32_t start = kernel::Ticks();
  // The first wait leaves the process out, so that the common case costs one
  // call; a host that dies in it is noticed when it ends.
  const uint32_t first = stamped && limit > kClientFirstWaitMs ? kClientFirstWaitMs : limit;
  Woke woke = kernel::SignalAndWait(signal, replyEvent, first);
  bool processWaited = false;
  for (;;) {
    if (kernel::Load(&guard->replySerial) == serial) return StatusOf(guard);
    if (woke == Woke::kFirst) {
      // The reply to an earlier request that came late, or a signal meant for
      // another client: ours is still pending under its own number. Look at
      // the number again after the reset, in case ours came just before it.
      kernel::Reset(replyEvent);
      if (kernel::Load(&guard->replySerial) == serial) return StatusOf(guard);
    } else if (woke == Woke::kSecond && processWaited) {
      return Outcome::kHostGone;
    } else if (woke != Woke::kTimedOut) {
      return Outcome::kUnanswered;
    }
    const uint32_t left = MillisecondsLeft(kernel::Ticks(), start, limit);
    if (!left) return stamped ? Outcome::kCapReached : Outcome::kUnanswered;
    if (stamped && process) {
      woke = kernel::WaitEither(replyEvent, process, left);
      processWaited = true;
    } else {
      woke = kernel::Wait(replyEvent, left);
    }
  }
}

// A run whose process died has ended: clients that ask after this one learn
// it without a wait.
void EndRunOfDeadHost(const ExchangeClient &client, ExchangeGuard *guard, int32_t stamp) {
  client.knownRun.gone = true;
  kernel::CompareSwap(&guard->serving, kNotServing, stamp);
}

// Reads the reply's image from the slot the server named, and lets a spare
// slot go once read.
FrameReply TakeReply(const ExchangeClient &client, ExchangeGuard *guard, int32_t spareOffset,
                     KernelObject signal, const FrameSink &sink, int32_t bytes) {
  const int32_t slot = spareOffset ? kernel::Load(&guard->replySlot) : 0;
  if (slot != 0 && slot != spareOffset) return kFrameRefused;
  Deliver(sink, client.view + slot, bytes);
  if (slot) ReleaseSpare(guard, client.view, signal);
  return kFrameDelivered;
}

// A reply that is not to be read (its run changed under the request) still
// lets go of a spare slot it was lent.
void DiscardReply(const ExchangeClient &client, ExchangeGuard *guard, int32_t spareOffset,
                  KernelObject signal) {
  if (spareOffset && StatusOf(guard) == Outcome::kImage && kernel::Load(&guard->replySlot) != 0)
    ReleaseSpare(guard, client.view, signal);
}

FrameReply AskGuardedRun(const ExchangeClient &client, ExchangeGuard *guard,
                         const FrameRequest &request, const FrameSink &sink, int32_t bytes) {
  for (int run = 1;; ++run) {
    const int32_t stamp = kernel::Load(&guard->serving);
    if (stamp == kNotServing) return kFrameRunEnded;
    if (!RunServes(client, guard, stamp, request, bytes)) return kFrameRefused;
    KernelObject process = nullptr;
    int32_t spareOffset = 0;
    // A run of this build has events of its own for numbered requests and
    // their replies, which clients of the plain handshake never touch: its
    // command event then always means a plain request.
    RunShape served;
    const bool ownEvents =
        client.replyEvent && client.requestEvent && ShapeOfRun(guard, stamp, &served);
    const KernelObject signal = ownEvents ? client.requestEvent : client.commandEvent;
    const KernelObject replyEvent = ownEvents ? client.replyEvent : client.finishEvent;
    if (IsStamped(stamp)) {
      const KnownRun &known = KnowRun(client, guard, stamp);
      if (known.gone) return kFrameHostGone;
      if (kernel::Load(&guard->stalledStamp) == stamp) return kFrameCapReached;
      process = known.process;
      spareOffset = known.spareOffset;
      // Rendered ahead while the application worked: no round trip at all.
      if (spareOffset && TakeSpareFrame(guard, request.frame)) {
        Deliver(sink, client.view + spareOffset, bytes);
        ReleaseSpare(guard, client.view, signal);
        BindProject(client, guard, stamp, request);
        return kFrameDelivered;
      }
    }

    // The mark tells the server that what follows is numbered; the reset
    // comes before the number, so that a reply the server sends before our
    // signal is not erased by it.
    kernel::Store(RequestWord(client.view), kNumberedRequestMark);
    kernel::Reset(replyEvent);
    const int32_t serial = NextSerial(kernel::Load(&guard->requestSerial));
    kernel::Store(&guard->requestToken, request.frame);
    if (spareOffset) kernel::Store(&guard->clientSerial, serial);
    if (replyEvent == client.replyEvent) kernel::Store(&guard->replyEventSerial, serial);
    kernel::Store(&guard->requestSerial, serial);
    // A run that ended or changed after we looked may not have seen the
    // number, or may answer it with frames of another shape: the request
    // goes to no run then.
    const bool sameRun = kernel::Load(&guard->serving) == stamp;
    Outcome outcome = sameRun
                          ? AwaitReply(client, guard, serial, stamp, process, signal, replyEvent)
                          : Outcome::kWithdrawn;
    if (outcome != Outcome::kImage && outcome != Outcome::kNoImage &&
        !WithdrawRequest(guard, serial)) {
      // The server settled it just before we withdrew it: its reply stands.
      outcome = StatusOf(guard);
      if (!sameRun) {
        DiscardReply(client, guard, spareOffset, signal);
        outcome = Outcome::kWithdrawn;
      }
    }
    if (outcome == Outcome::kImage) {
      const FrameReply reply = TakeReply(client, guard, spareOffset, signal, sink, bytes);
      if (reply == kFrameDelivered) BindProject(client, guard, stamp, request);
      return reply;
    }
    if (outcome == Outcome::kNoImage) return kFrameRefused;
    // No later turn may answer into our buffer, and no stale signal may be
    // taken for a request.
    kernel::Reset(signal);
    if (outcome == Outcome::kHostGone) EndRunOfDeadHost(client, guard, stamp);
    if (outcome == Outcome::kCapReached) {
      kernel::CompareSwap(&guard->stalledStamp, stamp, 0);
      return kFrameCapReached;
    }
    if (outcome == Outcome::kUnanswered) return kFrameUnanswered;
    // Withdrawn at a run boundary, or left by a host that died: the run that
    // serves now, if another one does, is asked.
    const int32_t now = kernel::Load(&guard->serving);
    if (run == kRunsAsked || now == kNotServing || now == stamp)
      return outcome == Outcome::kHostGone ? kFrameHostGone : kFrameRunEnded;
  }
}

// The plain handshake, for a server without the guard.
FrameReply AskPlainServer(const ExchangeClient &client, int32_t frame, const FrameSink &sink,
                          int32_t bytes) {
  if (bytes <= 0 || uint64_t(bytes) > client.viewBytes) return kFrameRefused;
  kernel::Store(RequestWord(client.view), frame);
  kernel::Reset(client.finishEvent);
  if (kernel::SignalAndWait(client.commandEvent, client.finishEvent, kClientReplyTimeoutMs) !=
      Woke::kFirst) {
    // Withdraw it: no later turn, of this run or the next, may answer it.
    kernel::Reset(client.commandEvent);
    return kFrameUnanswered;
  }
  Deliver(sink, client.view, bytes);
  return kFrameDelivered;
}

void CopyOut(void *output, const uint8_t *image, int32_t bytes) {
  std::memcpy(output, image, uint32_t(bytes));
}

}  // namespace

FrameReply RequestFrame(const ExchangeClient &client, const FrameRequest &request,
                        const FrameSink &sink) {
  ExchangeGuard *const guard = UsableGuard(client.guardView);
  const int32_t bytes = FrameImageSize(request.stream.width, request.stream.height);
  const Woke claim = kernel::Wait(client.mutex, kWaitForever);
  if (claim == Woke::kAbandoned && !guard) {
    // Another client died holding the mutex and a plain server may still
    // answer its request: make none, but hand the mutex on.
    kernel::Release(client.mutex);
    return kFrameUnanswered;
  }
  // With the guard an abandoned mutex is simply ours: our request carries a
  // new number, so nothing the dead client started can be taken for its reply.
  if (claim != Woke::kFirst && claim != Woke::kAbandoned) return kFrameUnanswered;
  const FrameReply reply = guard ? AskGuardedRun(client, guard, request, sink, bytes)
                                 : AskPlainServer(client, request.frame, sink, bytes);
  kernel::Release(client.mutex);
  return reply;
}

void BindToServingRun(const ExchangeClient &client) {
  const ExchangeGuard *guard = UsableGuard(client.guardView);
  if (!guard || client.boundProject.frameCount) return;
  RunShape run;
  if (ShapeOfRun(guard, kernel::Load(&guard->serving), &run)) client.boundProject = run;
}

FrameReply RequestFrameCopy(const ExchangeClient &client, const FrameRequest &request,
                            void *output) {
  FrameSink sink;
  sink.take = [](void *context, const uint8_t *image, int32_t bytes) {
    CopyOut(context, image, bytes);
  };
  sink.context = output;
  return RequestFrame(client, request, sink);
}
