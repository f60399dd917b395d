#include "earlier_clients.h"

#include "plain_handshake_server.h"

namespace {

// A client of 1.0 writes its token into slot 0 after its number, then
// signals: its command and its token are its request. (A plain client whose
// token is the same frame gets the same image.)
bool EarliestClientAsked(const ExchangeServer &server, int32_t word) {
  return NumberedPending(server.guard) && !AnswerableUnsignalled(server) &&
         word == kernel::Load(&server.guard->requestToken);
}

}  // namespace

Wake ClassifyCommand(const ExchangeServer &server, int32_t word) {
  if (EarliestClientAsked(server, word)) return Wake::kNumbered;
  if (PlainRequestWaits(server, word)) return Wake::kPlain;
  // A numbered request of 1.1, or of this build's client opened beside a run
  // of an earlier build.
  if (NumberedPending(server.guard)) return Wake::kNumbered;
  return Wake::kNothing;
}
