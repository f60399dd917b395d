#pragma once
// Test conveniences over the exchange's own objects: a server's objects made
// as an output run makes them, a client's opened as a codec instance opens
// them, each closed when it goes out of scope, and the test frames they serve.
#include <cstdint>

#include "exchange_objects.h"
#include "test_frames.h"
#include "test_project_shape.h"

// The project that the peers and server threads serve at a given size: many
// frames, so that a test may ask for any token it likes.
constexpr int32_t kServedProjectId = 7;
constexpr int32_t kServedFrameCount = 100000;
TestProject ServedProject(int32_t width, int32_t height, int32_t frameCount = kServedFrameCount);

// A request for `frame` of a stream of width x height whose project the
// client leaves to the run that serves (as a codec instance does).
FrameRequest RequestOf(int32_t frame, int32_t width, int32_t height);

// The server's objects for a run of `shape`.
struct ScopedServer {
  ExchangeServer server;
  ExchangeSetup setup;
  explicit ScopedServer(const RunShape &shape,
                        ExchangeGuarding guarding = ExchangeGuarding::kGuarded)
      : setup(CreateExchangeObjects(&server, shape, guarding)) {}
  ~ScopedServer() { CloseExchangeObjects(&server); }
  ScopedServer(const ScopedServer &) = delete;
  ScopedServer &operator=(const ScopedServer &) = delete;
  bool ready() const { return setup == ExchangeSetup::kReady; }
};

// A client's handles, opened by name.
struct ScopedClient {
  ExchangeClient client;
  ScopedClient() : client(OpenExchangeObjects()) {}
  ~ScopedClient() { CloseExchangeObjects(&client); }
  ScopedClient(const ScopedClient &) = delete;
  ScopedClient &operator=(const ScopedClient &) = delete;
};

const char *GuardingName(ExchangeGuarding guarding);
