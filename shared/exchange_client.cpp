#include "exchange_client.h"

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

// A client that knows or is bound to a project asks only runs of it.
bool SameProject(const RunShape &a, const RunShape &b) {
  return a.frameCount == b.frameCount && a.rate == b.rate && a.scale == b.scale;
}

// After a frame was delivered: a client of unstated project is bound to the
// run's from now on.
void BindProject(const ExchangeClient &client, const StampedRun &run, const FrameRequest &request) {
  if (request.stream.frameCount || request.stream.identity.stated()) return;
  if (client.boundProject.frameCount || !run.shapeStated) return;
  client.boundProject = run.shape;
}

// The run stamped `stamp`, as this client knows it. A stamped run's fields
// stand as long as its stamp does (a run that starts first says that none
// serves), so they are read once per run, under the stamp, with its process
// opened once (one that cannot be opened, or has another start time, has
// ended; one that could not be opened otherwise is tried again when a reply
// is slow to come, in AwaitReply) and its spare slot once this client's view is seen to hold it. A
// run without stamp is read every time: all such runs share one mark. Null
// when the run changed while it was read.
const KnownRun *KnowRun(const ExchangeClient &client, const ExchangeGuard *guard, int32_t stamp) {
  KnownRun &known = client.knownRun;
  if (IsStamped(stamp) && known.stamp == stamp) return &known;
  StampedRun run;
  if (!ReadRunUnderStamp(guard, stamp, &run)) return nullptr;
  kernel::CloseProcess(known.process);
  known = KnownRun();
  known.stamp = stamp;
  known.run = run;
  if (!IsStamped(stamp)) return &known;
  known.process = kernel::OpenProcess(run.host, &known.gone);
  const int32_t spareOffset = run.spareOffset, frameBytes = run.frameImageSize;
  if (spareOffset > 0 && spareOffset % 4 == 0 && frameBytes > 0 &&
      client.viewBytes >= uint64_t(spareOffset) + uint64_t(frameBytes))
    known.spareOffset = spareOffset;
  return &known;
}

// The generation of the protocol a request speaks, decided once per request
// from the run that serves it. A run of this build has events of its own for
// numbered requests and their replies, which clients of the plain handshake
// never touch, so its command event always means a plain request; a run of
// an earlier build knows the command and finish events alone.
struct Channel {
  KernelObject signal;  // what the request sets, and a released spare slot
  KernelObject reply;   // what the reply sets
  bool ownEvents;       // the request states that it waits on the reply event
};

Channel ChannelTo(const ExchangeClient &client, const StampedRun &run) {
  if (client.replyEvent && client.requestEvent && run.shapeStated)
    return {client.requestEvent, client.replyEvent, true};
  return {client.commandEvent, client.finishEvent, false};
}

// The known run's serving process, opened again if it could not be opened
// before (a failure of the moment, such as rights, is not its death). Only
// where the process is waited on, so that a request answered in time costs
// no call for it.
KernelObject HostProcess(const ExchangeClient &client) {
  KnownRun &known = client.knownRun;
  if (!known.process && !known.gone)
    known.process = kernel::OpenProcess(known.run.host, &known.gone);
  return known.process;
}

// Whether the known run's host has ended: a dead host's run is over,
// whatever it stated. Looked at only where a request would be refused on what
// the run stated, so that a request it serves costs no call for it.
bool HostEnded(const ExchangeClient &client) {
  const KernelObject process = HostProcess(client);
  if (process && kernel::Wait(process, 0) == Woke::kFirst) client.knownRun.gone = true;
  return client.knownRun.gone;
}

// Waits for the reply to `serial`, whose request was signalled just before.
// Every run is waited for until it answers, ends, its process dies or the cap
// passes: a stamped run's teardown settles the request and signals, and its
// process is waited on too; a run without stamp (release 1.0) is looked at
// after every kClientFirstWaitMs, since its end wakes nobody. A client that
// gave up after a shorter wait could not tell the late reply from the next
// request's. The reply event was reset before the request was numbered, so a
// reply that came before the signal still shows as a set event, and the
// event is reset only while no reply is there.
Outcome AwaitReply(const ExchangeClient &client, const ExchangeGuard *guard, int32_t serial,
                   int32_t stamp, KernelObject process, const Channel &channel) {
  const KernelObject replyEvent = channel.reply;
  const bool stamped = IsStamped(stamp);
  const uint32_t limit = client.hostWaitCapMs;
  const uint32_t start = kernel::Ticks();
  // The first wait leaves the process out, so that the common case costs one
  // call; a host that dies in it is noticed when it ends.
  const uint32_t first = limit > kClientFirstWaitMs ? kClientFirstWaitMs : limit;
  Woke woke = kernel::SignalAndWait(channel.signal, replyEvent, first);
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
    } else if (!stamped && kernel::Load(&guard->serving) != stamp) {
      return Outcome::kWithdrawn;
    }
    const uint32_t left = MillisecondsLeft(kernel::Ticks(), start, limit);
    if (!left) return Outcome::kCapReached;
    if (stamped && !process) {
      process = HostProcess(client);
      if (client.knownRun.gone) return Outcome::kHostGone;
    }
    if (stamped && process) {
      woke = kernel::WaitEither(replyEvent, process, left);
      processWaited = true;
    } else {
      woke = kernel::Wait(replyEvent,
                          stamped || left < kClientFirstWaitMs ? left : kClientFirstWaitMs);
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
  for (int attempt = 1;; ++attempt) {
    const int32_t stamp = kernel::Load(&guard->serving);
    if (stamp == kNotServing) return kFrameRunEnded;
    const KnownRun *known = KnowRun(client, guard, stamp);
    if (!known) {
      // A run ended or began while we read what it serves: look again.
      if (attempt == kRunsAsked) return kFrameRunEnded;
      continue;
    }
    const StampedRun &run = known->run;
    // A host that died ended its run, whatever it served: that comes first.
    if (IsStamped(stamp) && known->gone) return kFrameHostGone;
    if (bytes <= 0 || uint64_t(bytes) > client.viewBytes || request.frame < 0 ||
        request.frame >= run.frameCount ||
        !RunServesStream(run, request.stream, client.boundProject))
      return IsStamped(stamp) && HostEnded(client) ? kFrameHostGone : kFrameRefused;
    KernelObject process = nullptr;
    int32_t spareOffset = 0;
    const Channel channel = ChannelTo(client, run);
    const KernelObject signal = channel.signal;
    if (IsStamped(stamp)) {
      if (known->gaveUp && kernel::Load(&guard->stalledStamp) == stamp) return kFrameCapReached;
      process = known->process;
      spareOffset = known->spareOffset;
      // Rendered ahead while the application worked: no round trip at all.
      if (spareOffset && TakeSpareFrame(guard, request.frame)) {
        Deliver(sink, client.view + spareOffset, bytes);
        ReleaseSpare(guard, client.view, signal);
        BindProject(client, run, request);
        return kFrameDelivered;
      }
    }

    // The mark tells the server that what follows is numbered; the reset
    // comes before the number, so that a reply the server sends before our
    // signal is not erased by it.
    kernel::Store(RequestWord(client.view), kNumberedRequestMark);
    kernel::Reset(channel.reply);
    const int32_t serial = NextSerial(kernel::Load(&guard->requestSerial));
    kernel::Store(&guard->requestToken, request.frame);
    if (spareOffset) kernel::Store(&guard->clientSerial, serial);
    if (channel.ownEvents) kernel::Store(&guard->replyEventSerial, serial);
    kernel::Store(&guard->requestSerial, serial);
    // A run that ended or changed after we looked may not have seen the
    // number, or may answer it with frames of another shape: the request
    // goes to no run then.
    const bool sameRun = kernel::Load(&guard->serving) == stamp;
    Outcome outcome =
        sameRun ? AwaitReply(client, guard, serial, stamp, process, channel) : Outcome::kWithdrawn;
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
      if (reply == kFrameDelivered) BindProject(client, run, request);
      return reply;
    }
    if (outcome == Outcome::kNoImage) return kFrameRefused;
    // No later turn may answer into our buffer, and no stale signal may be
    // taken for a request.
    kernel::Reset(signal);
    if (outcome == Outcome::kHostGone) EndRunOfDeadHost(client, guard, stamp);
    if (outcome == Outcome::kCapReached) {
      // The serving loop clears the word when it turns again.
      if (IsStamped(stamp)) {
        client.knownRun.gaveUp = true;
        kernel::CompareSwap(&guard->stalledStamp, stamp, 0);
      }
      return kFrameCapReached;
    }
    if (outcome == Outcome::kUnanswered) return kFrameUnanswered;
    // Withdrawn at a run boundary, or left by a host that died: the run that
    // serves now, if another one does, is asked.
    const int32_t now = kernel::Load(&guard->serving);
    if (attempt == kRunsAsked || now == kNotServing || now == stamp)
      return outcome == Outcome::kHostGone ? kFrameHostGone : kFrameRunEnded;
  }
}

// The plain handshake, for a server without the guard. Its replies carry no
// number, so a reply that came after we gave up would be taken by the next
// request for its own: we wait as long as for any host, the cap, holding the
// mutex, and the only reply that can come is ours.
FrameReply AskPlainServer(const ExchangeClient &client, int32_t frame, const FrameSink &sink,
                          int32_t bytes) {
  if (bytes <= 0 || uint64_t(bytes) > client.viewBytes) return kFrameRefused;
  if (client.plainServerGaveUp) return kFrameCapReached;
  kernel::Store(RequestWord(client.view), frame);
  kernel::Reset(client.finishEvent);
  const Woke woke =
      kernel::SignalAndWait(client.commandEvent, client.finishEvent, client.hostWaitCapMs);
  if (woke != Woke::kFirst) {
    // Withdraw it: no later turn, of this run or the next, may answer it.
    kernel::Reset(client.commandEvent);
    if (woke != Woke::kTimedOut) return kFrameUnanswered;
    client.plainServerGaveUp = true;
    return kFrameCapReached;
  }
  Deliver(sink, client.view, bytes);
  return kFrameDelivered;
}

}  // namespace

FrameReply RequestFrame(const ExchangeClient &client, const FrameRequest &request,
                        const FrameSink &sink) {
  ExchangeGuard *const guard = UsableGuard(client.guardView);
  const int32_t bytes = FrameImageSize(request.stream.width, request.stream.height);
  // An application stopped while it holds the exchange (in a debugger, or
  // inside its sink) costs the others the cap, as a stuck host does, and no
  // more: they fail the frame instead of hanging.
  const Woke claim = kernel::Wait(client.mutex, client.hostWaitCapMs);
  if (claim == Woke::kTimedOut) return kFrameCapReached;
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
  StampedRun run;
  if (ReadRunUnderStamp(guard, kernel::Load(&guard->serving), &run) && run.shapeStated)
    client.boundProject = run.shape;
}

bool RunServesStream(const StampedRun &run, const RunShape &stream, const RunShape &bound) {
  if (!run.shapeStated) {
    // A run of an earlier build states only its frames' byte count and
    // number: a file that names its run was not written by it.
    if (stream.identity.stated()) return false;
    if (stream.frameCount && stream.frameCount != run.frameCount) return false;
    return FrameImageSize(stream.width, stream.height) == run.frameImageSize;
  }
  if (run.shape.width != stream.width || run.shape.height != stream.height) return false;
  if (stream.identity.stated()) return stream.identity == run.shape.identity;
  // A file of an earlier build is compared by its project alone.
  const RunShape &project = stream.frameCount ? stream : bound;
  return !project.frameCount || SameProject(project, run.shape);
}

StreamServed CheckStreamServed(const ExchangeClient &client, const RunShape &stream,
                               StampedRun *served) {
  if (!client.complete()) return StreamServed::kNoRun;
  const ExchangeGuard *guard = UsableGuard(client.guardView);
  if (!guard) return StreamServed::kUnguarded;
  StampedRun run;
  for (int attempt = 0; attempt < kRunsAsked; ++attempt) {
    const int32_t stamp = kernel::Load(&guard->serving);
    if (stamp == kNotServing) return StreamServed::kNoRun;
    if (!ReadRunUnderStamp(guard, stamp, &run)) continue;
    if (served) *served = run;
    if (RunServesStream(run, stream, client.boundProject)) return StreamServed::kServed;
    // Only the run differs: the user opened the file of an earlier output.
    RunShape unnamed = stream;
    unnamed.identity = RunIdentity();
    return stream.identity.stated() && stream.frameCount &&
                   RunServesStream(run, unnamed, client.boundProject)
               ? StreamServed::kOtherRunOfTheStream
               : StreamServed::kOtherRun;
  }
  return StreamServed::kNoRun;
}
