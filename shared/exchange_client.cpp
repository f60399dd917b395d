#include "exchange_client.h"

#include "exchange_region.h"
#include "exchange_timing.h"
#include "frame_image.h"
#include "plain_handshake_client.h"
#include "spare_slot.h"

namespace {

// A client asks at most this many runs for one frame: the one that served when
// it asked, and the next ones if a run boundary withdrew its request.
constexpr int kRunsAsked = 3;

// The run stamped `stamp`, as this client knows it. A stamped run's fields
// stand as long as its stamp does, so they are read once per run, with its
// process opened once and its spare slot taken once this client's view is
// seen to hold it. A run without stamp is read every time: all such runs
// share one mark. Null when the run changed while it was read.
const KnownRun *KnowRun(ExchangeClient &client, const ExchangeGuard *guard, int32_t stamp) {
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

// The known run's serving process, opened again if it could not be opened
// before (rights are no death); only where it is waited on, so that a
// request answered in time costs no call for it.
KernelObject HostProcess(ExchangeClient &client) {
  KnownRun &known = client.knownRun;
  if (!known.process && !known.gone)
    known.process = kernel::OpenProcess(known.run.host, &known.gone);
  return known.process;
}

// Whether the known run's host has ended: a dead host's run is over,
// whatever it stated. Looked at only where a request would be refused on what
// the run stated, so that a request it serves costs no call for it.
bool HostEnded(ExchangeClient &client) {
  const KernelObject process = HostProcess(client);
  if (process && kernel::Wait(process, 0) == Woke::kFirst) client.knownRun.gone = true;
  return client.knownRun.gone;
}

// Whether the run may be asked for the request; *refusal says why not.
bool RunTakes(ExchangeClient &client, const ExchangeGuard *guard, const KnownRun &known,
              const FrameRequest &request, int32_t bytes, FrameReply *refusal) {
  const bool stamped = IsStamped(known.stamp);
  // A host that died ended its run, whatever it served: that comes first.
  *refusal = kFrameHostGone;
  if (stamped && known.gone) return false;
  if (bytes <= 0 || uint64_t(bytes) > client.viewBytes || request.frame < 0 ||
      request.frame >= known.run.frameCount ||
      !RunServesStream(known.run, request.stream, client.boundProject)) {
    *refusal = stamped && HostEnded(client) ? kFrameHostGone : kFrameRefused;
    return false;
  }
  *refusal = kFrameCapReached;
  return !(stamped && known.gaveUp && kernel::Load(&guard->stalledStamp) == known.stamp);
}

// A client of unstated project is bound to the run's once a frame came.
void BindProject(ExchangeClient &client, const StampedRun &run, const FrameRequest &request) {
  if (request.stream.frameCount || request.stream.identity.stated()) return;
  if (client.boundProject.frameCount || !run.shapeStated) return;
  client.boundProject = run.shape;
}

// The events a request signals and its reply sets. A run of this build has
// events of its own for them, which plain clients never touch, so its
// command event always means a plain request; a run of an earlier build knows
// the command and finish events alone.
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

// What a request goes to: the run, how it is signalled, and the spare slot
// its reply may lie in (0: slot 0 only).
struct Asked {
  int32_t stamp;
  Channel channel;
  int32_t spareOffset;
};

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

// Waits for the reply to `serial`, whose request is signalled here, until it
// comes, the run ends, its process dies or the cap passes: a stamped run's
// teardown settles the request and signals, and its process is waited on
// too; a run without stamp (1.0) is looked at every kClientFirstWaitMs, since
// its end wakes nobody. A client that gave up sooner could not tell the late
// reply from the next request's. The reply event was reset before the
// request was numbered, so a reply that came before the signal still shows.
Outcome AwaitReply(ExchangeClient &client, const ExchangeGuard *guard, int32_t serial,
                   const Asked &asked) {
  const KernelObject replyEvent = asked.channel.reply;
  const bool stamped = IsStamped(asked.stamp);
  const uint32_t limit = client.hostWaitCapMs;
  const uint32_t start = kernel::Ticks();
  // The first wait leaves the process out, so that the common case costs one
  // call; a host that dies in it is noticed when it ends.
  const uint32_t first = limit > kClientFirstWaitMs ? kClientFirstWaitMs : limit;
  Woke woke = kernel::SignalAndWait(asked.channel.signal, replyEvent, first);
  bool processWaited = false;
  for (;;) {
    if (kernel::Load(&guard->replySerial) == serial) return StatusOf(guard);
    if (woke == Woke::kFirst) {
      // A late reply to an earlier request, or a signal meant for another
      // client; ours may have come just before the reset.
      kernel::Reset(replyEvent);
      if (kernel::Load(&guard->replySerial) == serial) return StatusOf(guard);
    } else if (woke == Woke::kSecond && processWaited) {
      return Outcome::kHostGone;
    } else if (woke != Woke::kTimedOut) {
      return Outcome::kUnanswered;
    } else if (!stamped && kernel::Load(&guard->serving) != asked.stamp) {
      return Outcome::kWithdrawn;
    }
    const uint32_t left = MillisecondsLeft(kernel::Ticks(), start, limit);
    if (!left) return Outcome::kCapReached;
    if (!stamped) {
      woke = kernel::Wait(replyEvent, left < first ? left : first);
      continue;
    }
    const KernelObject process = HostProcess(client);
    if (client.knownRun.gone) return Outcome::kHostGone;
    if (process) {
      woke = kernel::WaitEither(replyEvent, process, left);
      processWaited = true;
    } else {
      woke = kernel::Wait(replyEvent, left);
    }
  }
}

// A reply that is not to be read (its run changed under the request) still
// lets go of a spare slot it was lent.
void DiscardReply(const ExchangeClient &client, ExchangeGuard *guard, const Asked &asked) {
  if (asked.spareOffset && StatusOf(guard) == Outcome::kImage &&
      kernel::Load(&guard->replySlot) != 0)
    ReleaseSpare(guard, client.view, asked.channel.signal);
}

// Numbers the request, signals it and waits. What is not answered is
// withdrawn before this returns, so no later turn answers it into a buffer.
Outcome NumberAndAwait(ExchangeClient &client, ExchangeGuard *guard, const FrameRequest &request,
                       const Asked &asked) {
  // The mark tells the server that what follows is numbered; the reset
  // comes before the number, so that a reply the server sends before our
  // signal is not erased by it.
  kernel::Store(RequestWord(client.view), kNumberedRequestMark);
  kernel::Reset(asked.channel.reply);
  const int32_t serial = NextSerial(kernel::Load(&guard->requestSerial));
  kernel::Store(&guard->requestToken, request.frame);
  if (asked.spareOffset) kernel::Store(&guard->clientSerial, serial);
  if (asked.channel.ownEvents) kernel::Store(&guard->replyEventSerial, serial);
  kernel::Store(&guard->requestSerial, serial);
  // A run that ended or changed after we looked may not have seen the
  // number, or may answer it with frames of another shape.
  const bool sameRun = kernel::Load(&guard->serving) == asked.stamp;
  Outcome outcome = sameRun ? AwaitReply(client, guard, serial, asked) : Outcome::kWithdrawn;
  if (outcome == Outcome::kImage || outcome == Outcome::kNoImage || WithdrawRequest(guard, serial))
    return outcome;
  // The server settled it just before we withdrew it: its reply stands.
  const Outcome settled = StatusOf(guard);
  if (sameRun) return settled;
  DiscardReply(client, guard, asked);
  return Outcome::kWithdrawn;
}

// Reads the reply's image from the slot the server named, and lets a spare
// slot go once read.
FrameReply TakeReply(const ExchangeClient &client, ExchangeGuard *guard, const Asked &asked,
                     const FrameSink &sink, int32_t bytes) {
  const int32_t slot = asked.spareOffset ? kernel::Load(&guard->replySlot) : 0;
  if (slot != 0 && slot != asked.spareOffset) return kFrameRefused;
  Deliver(sink, client.view + slot, bytes);
  if (slot) ReleaseSpare(guard, client.view, asked.channel.signal);
  return kFrameDelivered;
}

// What the application is told. A request that no run answered leaves no
// signal behind to be taken for a later one; a host that died ends its run
// for the clients that ask after this one; a stuck host is asked no more by
// this client until its serving loop turns again.
FrameReply ReplyOf(ExchangeClient &client, ExchangeGuard *guard, const FrameRequest &request,
                   const Asked &asked, Outcome outcome, const FrameSink &sink, int32_t bytes) {
  if (outcome == Outcome::kImage) {
    const FrameReply reply = TakeReply(client, guard, asked, sink, bytes);
    if (reply == kFrameDelivered) BindProject(client, client.knownRun.run, request);
    return reply;
  }
  if (outcome == Outcome::kNoImage) return kFrameRefused;
  kernel::Reset(asked.channel.signal);
  switch (outcome) {
    case Outcome::kHostGone:
      client.knownRun.gone = true;
      kernel::CompareSwap(&guard->serving, kNotServing, asked.stamp);
      return kFrameHostGone;
    case Outcome::kCapReached:
      // The serving loop clears the word when it turns again.
      if (IsStamped(asked.stamp)) {
        client.knownRun.gaveUp = true;
        kernel::CompareSwap(&guard->stalledStamp, asked.stamp, 0);
      }
      return kFrameCapReached;
    case Outcome::kUnanswered:
      return kFrameUnanswered;
    default:
      return kFrameRunEnded;
  }
}

FrameReply AskGuardedRun(ExchangeClient &client, ExchangeGuard *guard, const FrameRequest &request,
                         const FrameSink &sink, int32_t bytes) {
  for (int attempt = 1;; ++attempt) {
    const int32_t stamp = kernel::Load(&guard->serving);
    if (stamp == kNotServing) return kFrameRunEnded;
    const KnownRun *known = KnowRun(client, guard, stamp);
    if (!known) {
      // A run ended or began while we read what it serves: look again.
      if (attempt == kRunsAsked) return kFrameRunEnded;
      continue;
    }
    FrameReply refusal;
    if (!RunTakes(client, guard, *known, request, bytes, &refusal)) return refusal;
    const Asked asked{stamp, ChannelTo(client, known->run), known->spareOffset};
    // Rendered ahead while the application worked: no round trip at all.
    if (asked.spareOffset && TakeSpareFrame(guard, request.frame)) {
      Deliver(sink, client.view + asked.spareOffset, bytes);
      ReleaseSpare(guard, client.view, asked.channel.signal);
      BindProject(client, known->run, request);
      return kFrameDelivered;
    }
    const Outcome outcome = NumberAndAwait(client, guard, request, asked);
    const FrameReply reply = ReplyOf(client, guard, request, asked, outcome, sink, bytes);
    if (outcome != Outcome::kWithdrawn && outcome != Outcome::kHostGone) return reply;
    // Withdrawn at a run boundary, or left by a host that died: the run that
    // serves now, if another one does, is asked.
    const int32_t now = kernel::Load(&guard->serving);
    if (attempt == kRunsAsked || now == kNotServing || now == stamp) return reply;
  }
}

// A client that knows or is bound to a project asks only runs of it.
bool SameProject(const RunShape &a, const RunShape &b) {
  return a.frameCount == b.frameCount && a.rate == b.rate && a.scale == b.scale;
}

}  // namespace

void Deliver(const FrameSink &sink, const uint8_t *image, int32_t bytes) {
  kernel::BeginSlotRead(image, uint32_t(bytes));
  sink.take(sink.context, image, bytes);
  kernel::EndSlotRead(image, uint32_t(bytes));
}

FrameReply RequestFrame(ExchangeClient &client, const FrameRequest &request,
                        const FrameSink &sink) {
  ExchangeGuard *const guard = UsableGuard(client.guardView);
  const int32_t bytes = FrameImageSize(request.stream.width, request.stream.height);
  if (!guard) return RequestPlainFrame(client, request.frame, sink, bytes);
  // An application stopped while it holds the exchange (in a debugger, or
  // inside its sink) costs the others the cap, as a stuck host does, and no
  // more.
  const Woke claim = kernel::Wait(client.mutex, client.hostWaitCapMs);
  if (claim == Woke::kTimedOut) return kFrameCapReached;
  // An abandoned mutex is simply ours: our request carries a new number, so
  // nothing the dead client started can be taken for its reply.
  if (claim != Woke::kFirst && claim != Woke::kAbandoned) return kFrameUnanswered;
  const FrameReply reply = AskGuardedRun(client, guard, request, sink, bytes);
  kernel::Release(client.mutex);
  return reply;
}
void BindToServingRun(ExchangeClient &client) {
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
