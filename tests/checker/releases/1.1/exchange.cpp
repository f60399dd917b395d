#include "exchange.h"

#include <cstring>

#include "exchange_guard.h"
#include "spare_slot.h"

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

DWORD MillisecondsLeft(DWORD start, DWORD budget) {
  const DWORD spent = GetTickCount() - start;
  return spent < budget ? budget - spent : 0;
}

// A numbered request: its token is in the guard, safe from a late reply's
// copy, and the reply carries the number it answers. A client that knows the
// spare slot may get its frame from there, with the reply saying where.
void AnswerNumberedRequest(ExchangeObjects &server, int32_t bytes, FetchVideoCallback fetchVideo,
                           LONG serial, DWORD turnStart) {
  ExchangeGuard *const guard = server.guard;
  SpareSlot &spare = server.spare;
  const int32_t frame = guard->requestToken;
  const bool offered = RunOffers(guard, frame);
  const bool knowsSpare = spare.offset && guard->clientSerial == serial;
  const bool fromSpare =
      knowsSpare && offered && LendSpareFor(guard, &spare, frame, guard->frameCount);
  const void *image = fromSpare ? nullptr : offered ? fetchVideo(frame) : nullptr;
  // Its client gave up while the host rendered: it withdrew the request, or a
  // newer one has taken its place and waits for its own turn.
  if (guard->requestSerial != serial || guard->replySerial == serial) {
    if (fromSpare) ReturnUnreadSpare(&spare);
    return;
  }
  if (image) std::memcpy(server.view, image, uint32_t(bytes));
  const bool delivered = fromSpare || image;
  if (knowsSpare) NoteFrameServed(&spare, frame, delivered, guard->frameCount);
  // Where, what, and then the number they belong to.
  guard->replySlot = fromSpare ? spare.offset : 0;
  guard->replyStatus = delivered ? kReplyImage : kReplyNoImage;
  InterlockedExchange(&guard->replySerial, serial);
  // With a frame to render ahead the server goes on at once; otherwise it
  // signals and waits for the next request in one call, for the rest of the
  // turn's poll interval.
  if (SpareWorkDue(spare)) {
    SetEvent(server.finishEvent);
    return;
  }
  server.requestSeen =
      SignalObjectAndWait(server.finishEvent, server.commandEvent,
                          MillisecondsLeft(turnStart, kServerPollMs), FALSE) == WAIT_OBJECT_0;
}

bool NumberedPending(const ExchangeGuard *guard) {
  return guard && guard->requestSerial != guard->replySerial;
}

enum class Wake { kNumbered, kPlain, kRelease, kNothing };

// What a command the server has just reset stood for. A server without the
// guard has only plain requests, as ever.
Wake ClassifyWake(const ExchangeObjects &server) {
  const ExchangeGuard *guard = server.guard;
  if (!guard) return Wake::kPlain;
  if (NumberedPending(guard)) return Wake::kNumbered;
  if (server.spare.offset && ReadFrameToken(server.view) == kSpareReleasedToken)
    return Wake::kRelease;
  // A plain client resets the finish event before it signals: a finish event
  // still set means nobody waits, and the command was left by a request that
  // was served before it was signalled. A numbered request may have come
  // meanwhile.
  if (WaitForSingleObject(server.finishEvent, 0) == WAIT_OBJECT_0)
    return NumberedPending(guard) ? Wake::kNumbered : Wake::kNothing;
  return NumberedPending(guard) ? Wake::kNumbered : Wake::kPlain;
}

// Renders the frame planned for the spare slot. Into the slot straight away
// when it is free; otherwise the host renders it now, while the slot's reader
// still copies or works, and the copy into the slot waits, within this turn
// and with no call into the host in between (the host's image is good only
// until then), until that reader is through. A request that comes meanwhile
// goes first, and the early rendering is lost.
void RenderAhead(ExchangeObjects &server, int32_t bytes, FetchVideoCallback fetchVideo,
                 DWORD turnStart) {
  ExchangeGuard *const guard = server.guard;
  SpareSlot &spare = server.spare;
  const int32_t frameCount = guard->frameCount;
  const int32_t frame = spare.next;
  const bool free = SpareRenderDue(spare);
  if (!free) spare.renderedEarly = frame;
  const void *image = fetchVideo(frame);
  if (!image) {
    spare.next = -1;
    return;
  }
  for (;;) {
    NoteSpareReleases(guard, &spare, frameCount);
    if (spare.use == SpareSlot::kFree) {
      if (spare.next == frame)
        PublishIntoSpare(server.view, guard, &spare, frame, image, bytes, frameCount);
      return;
    }
    // Its command may have been reset with a release's: it is served without
    // a wait.
    if (NumberedPending(guard)) {
      server.requestSeen = true;
      return;
    }
    const DWORD left = MillisecondsLeft(turnStart, kServerPollMs);
    if (!left || WaitForSingleObject(server.commandEvent, left) != WAIT_OBJECT_0) return;
    ResetEvent(server.commandEvent);
    const Wake wake = ClassifyWake(server);
    if (wake == Wake::kNumbered || wake == Wake::kPlain) {
      server.requestSeen = true;
      return;
    }
  }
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

// The stamped run that serves, as this client knows it: its process opened
// once per run (one that cannot be opened has ended: its id names no process
// any more), and its spare slot once this client's view is seen to hold it.
const KnownRun &KnowRun(const ExchangeObjects &client, const ExchangeGuard *guard, LONG stamp) {
  KnownRun &known = client.knownRun;
  if (known.stamp == stamp) return known;
  if (known.process) CloseHandle(known.process);
  known = KnownRun();
  known.stamp = stamp;
  const DWORD id = DWORD(guard->servingProcessId);
  const int32_t spareOffset = guard->spareOffset;
  const int32_t frameBytes = guard->frameImageSize;
  // What was read belongs to the stamp only while the stamp is still there.
  if (guard->serving != stamp) return known;
  known.process = OpenProcess(SYNCHRONIZE, FALSE, id);
  known.gone = !known.process;
  if (spareOffset > 0 && spareOffset % 4 == 0 && frameBytes > 0 &&
      uint64_t(client.viewBytes) >= uint64_t(spareOffset) + uint64_t(frameBytes))
    known.spareOffset = spareOffset;
  return known;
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
  client.knownRun.gone = true;
  InterlockedCompareExchange(&guard->serving, kNotServing, stamp);
}

FrameReply AskGuardedRun(const ExchangeObjects &client, ExchangeGuard *guard, int32_t frame,
                         void *output, int32_t byteCount) {
  for (int run = 1;; ++run) {
    const LONG stamp = guard->serving;
    if (stamp == kNotServing) return kFrameRunEnded;
    if (!RunCanAnswer(guard, frame, byteCount)) return kFrameRefused;
    HANDLE process = nullptr;
    int32_t spareOffset = 0;
    if (IsStamped(stamp)) {
      const KnownRun &known = KnowRun(client, guard, stamp);
      if (known.gone) return kFrameHostGone;
      if (guard->stalledStamp == stamp) return kFrameCapReached;
      process = known.process;
      spareOffset = known.spareOffset;
      // Rendered ahead while the application worked: no round trip at all.
      if (spareOffset && TakeSpareFrame(guard, client.view, client.commandEvent, spareOffset, frame,
                                        output, byteCount))
        return kFrameDelivered;
    }

    const LONG serial = NextSerial(guard->requestSerial);
    guard->requestToken = frame;
    if (spareOffset) guard->clientSerial = serial;
    InterlockedExchange(&guard->requestSerial, serial);
    // A run that ended or changed after we looked may not have seen the
    // number: the request goes to no run then.
    const Outcome outcome = guard->serving == stamp
                                ? AwaitReply(client, guard, serial, stamp, process)
                                : Outcome::kWithdrawn;
    if (outcome == Outcome::kImage) {
      const LONG slot = spareOffset ? guard->replySlot : 0;
      if (slot != 0 && slot != spareOffset) return kFrameRefused;
      std::memcpy(output, static_cast<const uint8_t *>(client.view) + slot, uint32_t(byteCount));
      if (slot) ReleaseSpare(guard, client.view, client.commandEvent);
      return kFrameDelivered;
    }
    if (outcome == Outcome::kNoImage) return kFrameRefused;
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

void ServeFrameRequest(ExchangeObjects &server, int32_t width, int32_t height,
                       FetchVideoCallback fetchVideo) {
  ExchangeGuard *const guard = server.guard;
  const int32_t bytes = FrameImageSize(width, height);
  const DWORD turnStart = GetTickCount();
  if (guard) {
    // The loop turns again: a client that gave up on this host may ask again.
    if (guard->stalledStamp != 0) InterlockedExchange(&guard->stalledStamp, 0);
    NoteSpareReleases(guard, &server.spare, guard->frameCount);
  }
  // Wake-ups that carry no request (a client that read the spare slot, a
  // command left from a request served already) let the turn go on waiting
  // for the rest of its poll interval.
  for (;;) {
    const bool woken = server.requestSeen || NumberedPending(guard);
    server.requestSeen = false;
    if (!woken) {
      // The frame an in-order reader asks for next is rendered while no
      // request waits; one that comes meanwhile waits for that render at most.
      const bool work = guard && SpareWorkDue(server.spare);
      const DWORD wait = work ? 0 : MillisecondsLeft(turnStart, kServerPollMs);
      if (WaitForSingleObject(server.commandEvent, wait) != WAIT_OBJECT_0) {
        if (work) RenderAhead(server, bytes, fetchVideo, turnStart);
        return;
      }
    }
    // Reset the command before the reply is signalled: a client woken by the
    // reply may set the command for its next request at once, and a reset
    // after that would erase the request.
    ResetEvent(server.commandEvent);
    switch (ClassifyWake(server)) {
      case Wake::kNumbered:
        AnswerNumberedRequest(server, bytes, fetchVideo, guard->requestSerial, turnStart);
        return;
      case Wake::kPlain:
        AnswerPlainRequest(server.view, server.commandEvent, server.finishEvent, bytes, fetchVideo,
                           guard);
        return;
      case Wake::kRelease:
        NoteSpareReleases(guard, &server.spare, guard->frameCount);
        break;
      case Wake::kNothing:
        break;
    }
  }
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
