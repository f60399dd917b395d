#include "exchange_server.h"

#include "earlier_clients.h"
#include "exchange_region.h"
#include "exchange_timing.h"
#include "frame_image.h"
#include "plain_handshake_server.h"
#include "server_requests.h"

RequestFrom GenerationOf(const ExchangeServer &server, int32_t serial) {
  if (server.replyEvent && kernel::Load(&server.guard->replyEventSerial) == serial)
    return RequestFrom::kReplyEventClient;
  if (kernel::Load(&server.guard->clientSerial) == serial) return RequestFrom::kSpareClient;
  return RequestFrom::kEarliestClient;
}

bool NumberedPending(const ExchangeGuard *guard) {
  return guard && kernel::Load(&guard->requestSerial) != kernel::Load(&guard->replySerial);
}

// An answer before the signal to a client of 1.0 would be overwritten by its
// token, under its reader.
bool AnswerableUnsignalled(const ExchangeServer &server) {
  const ExchangeGuard *guard = server.guard;
  if (!guard) return false;
  const int32_t serial = kernel::Load(&guard->requestSerial);
  if (serial == kernel::Load(&guard->replySerial)) return false;
  return GenerationOf(server, serial) != RequestFrom::kEarliestClient;
}

bool RunOffers(const ExchangeServer &server, int32_t frame) {
  return frame >= 0 && frame < server.shape.frameCount;
}

void WriteSlotZero(ExchangeServer &server, const void *image) {
  kernel::WriteSlot(server.view, image, uint32_t(server.frameBytes));
  // Taken from the host's image: a token written over slot 0 at once still
  // shows as a change.
  server.leftWord = ReadFrameToken(image);
}

namespace {

// What the client of numbered request `serial` waits on: the reply event
// for a client of this build that said so, the finish event for any other.
KernelObject ReplyEventFor(const ExchangeServer &server, int32_t serial) {
  if (GenerationOf(server, serial) == RequestFrom::kReplyEventClient) return server.replyEvent;
  return server.finishEvent;
}

uint32_t TurnLeft(uint32_t turnStart) {
  return MillisecondsLeft(kernel::Ticks(), turnStart, kServerPollMs);
}

Seen WaitForWake(const ExchangeServer &server, uint32_t ms) {
  if (!server.requestEvent)
    return kernel::Wait(server.commandEvent, ms) == Woke::kFirst ? Seen::kCommand : Seen::kNothing;
  switch (kernel::WaitEither(server.commandEvent, server.requestEvent, ms)) {
    case Woke::kFirst:
      return Seen::kCommand;
    case Woke::kSecond:
      return Seen::kRequest;
    default:
      return Seen::kNothing;
  }
}

// Wakes the client of a request withdrawn at a run boundary, so that it
// looks at once. A client of an earlier build waits on the finish event,
// which a plain client would take for its own reply: it is set only while
// no plain request waits.
void WakeWithdrawn(const ExchangeServer &server, int32_t serial) {
  const KernelObject reply = ReplyEventFor(server, serial);
  if (reply == server.finishEvent && PlainTokenIn(server, kernel::Load(RequestWord(server.view))))
    return;
  kernel::Set(reply);
}

// Its token is in the guard, safe from a late reply's copy, and the reply
// carries the number it answers; a client that knows the spare slot may get
// its frame from there, the reply saying where.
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
  // the mutex and has written its token: a client on the finish event would
  // take this reply for that one's. A request withdrawn or replaced needs no
  // look here: the settle below fails for it, and a dead client reads nothing.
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
  kernel::Set(ReplyEventFor(server, serial));
  // With a frame to render ahead the server goes on at once; otherwise it
  // waits for the next request for the rest of the turn's poll interval, on
  // both events: whichever generation of client was just answered, the next
  // request may come from the other.
  if (!SpareWorkDue(spare)) server.seen = WaitForWake(server, TurnLeft(turnStart));
}

// Before the reply is signalled: a client woken by the reply may signal its
// next request at once, and a reset after that would erase it.
void ResetWake(const ExchangeServer &server, Seen seen) {
  if (seen == Seen::kCommand) kernel::Reset(server.commandEvent);
  if (seen == Seen::kRequest) kernel::Reset(server.requestEvent);
}

// The request event comes only from clients of this build (a numbered
// request or a released slot); the command event from a plain request or a
// client of an earlier build.
Wake ClassifyWake(const ExchangeServer &server, Seen seen) {
  const ExchangeGuard *guard = server.guard;
  if (!guard) return Wake::kPlain;
  const int32_t word = kernel::Load(RequestWord(server.view));
  if (seen == Seen::kCommand) {
    const Wake command = ClassifyCommand(server, word);
    if (command != Wake::kNothing) return command;
  } else if (NumberedPending(guard) && AnswerableUnsignalled(server)) {
    return Wake::kNumbered;
  }
  if (word == kSpareReleasedToken && server.spare.offset) return Wake::kRelease;
  // A command left by a request served before it was signalled.
  return Wake::kNothing;
}

// Into the slot straight away when it is free; otherwise the host renders
// now, while the slot's reader still works, and the copy waits, within this
// turn and with no call into the host in between (the host's image is good
// only until then), until that reader is through. A request that comes
// meanwhile goes first, and the early rendering is lost.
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
    // Its signal may have been reset with a release's.
    if (AnswerableUnsignalled(server)) {
      server.seen = Seen::kRequest;
      return;
    }
    const uint32_t left = TurnLeft(turnStart);
    const Seen seen = left ? WaitForWake(server, left) : Seen::kNothing;
    if (seen == Seen::kNothing) return;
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
  // A wake that carries no request (a released spare slot, a command left
  // from a request served already) lets the turn wait out its interval.
  for (;;) {
    Seen seen = server.seen;
    server.seen = Seen::kNothing;
    // A numbered request whose signal a reset erased is served all the same.
    if (seen == Seen::kNothing && AnswerableUnsignalled(server)) seen = Seen::kPolled;
    if (seen == Seen::kNothing) {
      // While no request waits, the frame an in-order reader asks for next is
      // rendered; one that comes meanwhile waits for that render at most.
      const bool work = guard && SpareWorkDue(server.spare);
      seen = WaitForWake(server, work ? 0 : TurnLeft(turnStart));
      if (seen == Seen::kNothing) {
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
