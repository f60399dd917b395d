#include "plain_handshake_server.h"

#include "exchange_region.h"

bool PlainTokenIn(const ExchangeServer &server, int32_t word) {
  return word != kNumberedRequestMark && word != kSpareReleasedToken && word != server.leftWord;
}

bool PlainRequestWaits(const ExchangeServer &server, int32_t word) {
  return PlainTokenIn(server, word) && !kernel::IsSet(server.finishEvent);
}

// Nothing tells a plain request's replies apart. A client that gave up while
// the host rendered may be followed at once by another plain request: its
// token over the image, or its command, says so up to the last look before
// the signal, and the signal is not sent. What is left is the step between
// that look and the signal (docs/exchange.md, earlier builds).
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
