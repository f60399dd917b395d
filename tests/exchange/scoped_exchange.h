#pragma once
// Test conveniences over the contract's own objects: a server's objects made
// as an output run makes them, and a holder that closes them.
#include <cstdint>

#include "exchange_objects.h"

// The server's objects for frames of width x height; with the guard, set up
// for a run of frameCount frames.
ExchangeObjects CreateServerObjects(int32_t width, int32_t height,
                                    ExchangeGuarding guarding = ExchangeGuarding::kPlainOnly,
                                    int32_t frameCount = 0);

// Closes the objects when it goes out of scope.
struct ScopedExchangeObjects {
  ExchangeObjects objects;
  explicit ScopedExchangeObjects(const ExchangeObjects &made) : objects(made) {}
  ~ScopedExchangeObjects() { CloseExchangeObjects(&objects); }
  ScopedExchangeObjects(const ScopedExchangeObjects &) = delete;
  ScopedExchangeObjects &operator=(const ScopedExchangeObjects &) = delete;
};
