#include "exchange_server.h"

#include "exchange_region.h"
#include "exchange_timing.h"
#include "frame_image.h"
#include "serving_tally.h"

namespace {

// What woke the server (ExchangeServer::seen).
enum : int { kSeenNothing = 0, kSeenCommand = 1, kSeenRequest = 2, kSeenPolled = 3 };

// The run's own account of what it serves: the guard's copy is for clients.
bool RunOffers(const ExchangeServer &server, int32_t frame) {
  return frame >= 0 && frame < server.shape.frameCount;
}

bool NumberedPending(const ExchangeGuard *guard) {
  return guard && kernel::Load(&guard->requestSerial) != kernel::Load(&guard->replySerial);
}

// A numbered request that may be answered before its signal comes: one whose
// client wrote all it writes before it numbered the request, as clients of
// this build (their reply event's number, or their spare slot's) and of 1.1
// (their spare slot's) do. A client of 1.0 writes its token into slot 0 after
// the number, so its request is answered only once its command says so: an
// answer before that would be overwritten under its reader.
bool AnswerableUnsignalled(const ExchangeGuard *guard) {
  if (!guard) return false;
  const int32_t serial = kernel::Load(&guard->requestSerial);
  if (serial == kernel::Load(&guard->replySerial)) return false;
  return kernel::Load(&guard->replyEventSerial) == serial ||
         kernel::Load(&guard->clientSerial) == serial;
}

uint32_t TurnLeft(uint32_t turnStart) {
  return MillisecondsLeft(kernel::Ticks(), turnStart, kServerPollMs);
}

// What this side leaves in the request word is the image's first bytes,
// taken from the host's image: a token a plain client writes over them at
// once still shows as a change.
void WriteSlotZero(ExchangeServer &server, const void *image) {
  kernel::WriteSlot(server.view, image, uint32_t(server.frameBytes));
  server.leftWord = ReadFrameToken(image);
}

// Whether the request word holds a token that a plain client wrote: not one
// of the marks, and not what this side left there. A plain token that
// happens to equal the first bytes of the last image cannot be told from a
// stale wake; its client times out rather than getting another frame.
bool PlainTokenIn(const ExchangeServer &server, int32_t word) {
  return word != kNumberedRequestMark && word != kSpareReleasedToken && word != server.leftWord;
}

// How the client of numbered request `serial` is answered, decided once per
// request: a client of this build that said so waits on the reply event; a
// client of an earlier build (or of this build, opened while a run of one
// served) waits on the finish event.
struct ReplyRoute {
  KernelObject reply;  // what its client waits on
};

ReplyRoute RouteOf(const ExchangeServer &server, int32_t serial) {
  if (server.replyEvent && kernel::Load(&server.guard->replyEventSerial) == serial)
    return {server.replyEvent};
  return {server.finishEvent};
}

// Waits up to `ms` for the command or the request event; says which came.
int WaitForWake(const ExchangeServer &server, uint32_t ms) {
  if (!server.requestEvent)
    return kernel::Wait(server.commandEvent, ms) == Woke::kFirst ? kSeenCommand : kSeenNothing;
  switch (kernel::WaitEither(server.commandEvent, server.requestEvent, ms)) {
    case Woke::kFirst:
      return kSeenCommand;
    case Woke::kSecond:
      return kSeenRequest;
    default:
      return kSeenNothing;
  }
}

// Wakes the client of a request withdrawn at a run boundary, so that it
// looks at once. A client of an earlier build waits on the finish event,
// which a client of the plain handshake would take for its own reply: it is
// set only while the request word shows no plain request.
void WakeWithdrawn(const ExchangeServer &server, int32_t serial) {
  const ReplyRoute route = RouteOf(server, serial);
  if (route.reply == server.finishEvent &&
      PlainTokenIn(server, kernel::Load(RequestWord(server.view))))
    return;
  kernel::Set(route.reply);
}

// A request of a client without the guard: the token is in the region and
// nothing tells its replies apart, so answer only with an image and only while
// its client still waits. A client that gave up while the host rendered may
// be followed at once by another plain request: its token over the image,
// or its command, says so up to the last look before the signal, and the
// signal is not sent. What is left is the step between that look and the
// signal (docs/exchange.md, earlier builds).
void AnswerPlainRequest(ExchangeServer &server, FetchVideoCallback fetchVideo) {
  const int32_t frame = kernel::Load(RequestWord(server.view));
  TallyRequest(server.tally, frame, server.shape.frameCount);
  if (server.guard && !RunOffers(server, frame)) return;
  const void *image = fetchVideo(frame);
  if (!image || kernel::IsSet(server.commandEvent)) return;
  if (kernel::Load(RequestWord(server.view)) != frame) return;
  WriteSlotZero(server, image);
  if (kernel::IsSet(server.commandEvent)) return;
  if (kernel::Load(RequestWord(server.view)) != server.leftWord) return;
  kernel::Set(server.finishEvent);
  TallyServed(server.tally);
}

// A numbered request: its token is in the guard, safe from a late reply's
// copy, and the reply carries the number it answers. A client that knows the
// spare slot may get its frame from there, with the reply saying where.
void AnswerNumberedRequest(ExchangeServer &server, FetchVideoCallback fetchVideo,
                           uint32_t turnStart) {
  ExchangeGuard *const guard = server.guard;
  SpareSlot &spare = server.spare;
  const int32_t serial = kernel::Load(&guard->requestSerial);
  const int32_t prior = kernel::Load(&guard->replySerial);
  if (serial == prior) return;
  const int32_t frame = kernel::Load(&guard->requestToken);
  TallyRequest(server.tally, frame, server.shape.frameCount);
  const int32_t word = kernel::Load(RequestWord(server.view));
  const bool offered = RunOffers(server, frame);
  const bool knowsSpare = spare.offset && kernel::Load(&guard->clientSerial) == serial;
  const bool fromSpare = knowsSpare && offered && LendSpareFor(guard, &spare, frame);
  const void *image = fromSpare ? nullptr : offered ? fetchVideo(frame) : nullptr;
  // While the host rendered, its client died and a plain client now holds
  // the mutex and has written its token: this reply would be taken for that
  // one's by a client that waits on the finish event. A request that its
  // client withdrew, or that a newer one replaced, needs no look here: the
  // settle below is a compare-and-swap from the number it followed, which
  // fails once the client withdrew, and a dead client reads nothing.
  if (kernel::Load(RequestWord(server.view)) != word) {
    if (fromSpare) ReturnUnreadSpare(&spare);
    return;
  }
  if (image) WriteSlotZero(server, image);
  const bool delivered = fromSpare || image;
  // Where, what, and then the number they belong to.
  kernel::Store(&guard->replySlot, fromSpare ? spare.offset : 0);
  if (!SettleRequest(guard, serial, prior, delivered ? kReplyImage : kReplyNoImage)) {
    if (fromSpare) ReturnUnreadSpare(&spare);
    return;
  }
  if (delivered) TallyServed(server.tally);
  if (knowsSpare) NoteFrameServed(&spare, frame, delivered, server.shape.frameCount);
  kernel::Set(RouteOf(server, serial).reply);
  // With a frame to render ahead the server goes on at once; otherwise it
  // waits for the next request for the rest of the turn's poll interval, on
  // both events: whichever generation of client was just answered, the next
  // request may come from the other.
  if (!SpareWorkDue(spare)) server.seen = WaitForWake(server, TurnLeft(turnStart));
}

// Resets the event that woke the server, before the reply is signalled: a
// client woken by the reply may signal its next request at once, and a reset
// after that would erase it.
void ResetWake(const ExchangeServer &server, int seen) {
  if (seen == kSeenCommand) kernel::Reset(server.commandEvent);
  if (seen == kSeenRequest) kernel::Reset(server.requestEvent);
}

enum class Wake { kNumbered, kPlain, kRelease, kNothing };

// What a wake the server has just reset stood for. The request event comes
// only from clients of this build (a numbered request or a released slot);
// the command event from a plain request, or from a client of an earlier
// build. A server without the guard has only plain requests, as ever.
Wake ClassifyWake(const ExchangeServer &server, int seen) {
  const ExchangeGuard *guard = server.guard;
  if (!guard) return Wake::kPlain;
  const int32_t word = kernel::Load(RequestWord(server.view));
  // A client of 1.0 writes its token into slot 0 after its number, then
  // signals: its command and its token stand for its numbered request. (A
  // plain client whose token is the same frame gets the same image.)
  if (seen == kSeenCommand && NumberedPending(guard) && !AnswerableUnsignalled(guard) &&
      word == kernel::Load(&guard->requestToken))
    return Wake::kNumbered;
  // A plain client resets the finish event before it signals, and holds the
  // exchange mutex: a numbered request pending beside its token is one whose
  // client died or gave up before it came.
  if (seen == kSeenCommand && PlainTokenIn(server, word) && !kernel::IsSet(server.finishEvent))
    return Wake::kPlain;
  if (NumberedPending(guard) && (seen == kSeenCommand || AnswerableUnsignalled(guard)))
    return Wake::kNumbered;
  if (word == kSpareReleasedToken && server.spare.offset) return Wake::kRelease;
  // A command left by a request served before it was signalled.
  return Wake::kNothing;
}

// Renders the frame planned for the spare slot. Into the slot straight away
// when it is free; otherwise the host renders it now, while the slot's reader
// still reads or works, and the copy into the slot waits, within this turn
// and with no call into the host in between (the host's image is good only
// until then), until that reader is through. A request that comes meanwhile
// goes first, and the early rendering is lost.
void RenderAhead(ExchangeServer &server, FetchVideoCallback fetchVideo, uint32_t turnStart) {
  ExchangeGuard *const guard = server.guard;
  SpareSlot &spare = server.spare;
  const int32_t frameCount = server.shape.frameCount;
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
        PublishIntoSpare(server.view, guard, &spare, frame, image, server.frameBytes, frameCount);
      return;
    }
    // Its signal may have been reset with a release's: it is served without
    // a wait.
    if (AnswerableUnsignalled(guard)) {
      server.seen = kSeenRequest;
      return;
    }
    const uint32_t left = TurnLeft(turnStart);
    const int seen = left ? WaitForWake(server, left) : kSeenNothing;
    if (seen == kSeenNothing) return;
    ResetWake(server, seen);
    const Wake wake = ClassifyWake(server, seen);
    if (wake == Wake::kNumbered || wake == Wake::kPlain) {
      server.seen = seen;
      return;
    }
  }
}

}  // namespace

void StartServing(ExchangeServer &server, const ProcessIdentity &host) {
  server.leftWord = kernel::Load(RequestWord(server.view));
  if (!server.guard) return;
  int32_t withdrawn = 0;
  if (StartGuardedRun(server.guard, server.shape, server.spare.offset, host, &withdrawn))
    WakeWithdrawn(server, withdrawn);
  server.ownsRun = true;
}

void StopServing(ExchangeServer &server) {
  int32_t withdrawn = 0;
  if (server.guard && server.ownsRun && EndGuardedRun(server.guard, &withdrawn))
    WakeWithdrawn(server, withdrawn);
  server.ownsRun = false;
}

void ServeFrameRequest(ExchangeServer &server, FetchVideoCallback fetchVideo) {
  ExchangeGuard *const guard = server.guard;
  const uint32_t turnStart = kernel::Ticks();
  if (guard) {
    // The loop turns again: a client that gave up on this host may ask again.
    if (kernel::Load(&guard->stalledStamp) != 0) kernel::Store(&guard->stalledStamp, 0);
    NoteSpareReleases(guard, &server.spare, server.shape.frameCount);
  }
  // Wake-ups that carry no request (a client that read the spare slot, a
  // command left from a request served already) let the turn go on waiting
  // for the rest of its poll interval.
  for (;;) {
    int seen = server.seen;
    server.seen = kSeenNothing;
    // A numbered request whose signal a reset erased is served all the same.
    if (seen == kSeenNothing && AnswerableUnsignalled(guard)) seen = kSeenPolled;
    if (seen == kSeenNothing) {
      // The frame an in-order reader asks for next is rendered while no
      // request waits; one that comes meanwhile waits for that render at most.
      const bool work = guard && SpareWorkDue(server.spare);
      seen = WaitForWake(server, work ? 0 : TurnLeft(turnStart));
      if (seen == kSeenNothing) {
        if (work) RenderAhead(server, fetchVideo, turnStart);
        return;
      }
    }
    ResetWake(server, seen);
    switch (ClassifyWake(server, seen)) {
      case Wake::kNumbered:
        AnswerNumberedRequest(server, fetchVideo, turnStart);
        return;
      case Wake::kPlain:
        AnswerPlainRequest(server, fetchVideo);
        return;
      case Wake::kRelease:
        NoteSpareReleases(guard, &server.spare, server.shape.frameCount);
        break;
      case Wake::kNothing:
        if (!TurnLeft(turnStart)) return;
        break;
    }
  }
}
