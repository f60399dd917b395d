#include "scoped_exchange.h"

ExchangeObjects CreateServerObjects(int32_t width, int32_t height, ExchangeGuarding guarding,
                                    int32_t frameCount) {
  ExchangeObjects objects;
  CreateExchangeObjects(&objects, width, height, frameCount, guarding);
  return objects;
}
