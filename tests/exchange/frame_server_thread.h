#pragma once
// A serving loop on a thread of the test process, answering with test frames
// through ServeFrameRequest, for tests that play the clients.
#include <windows.h>

#include <cstdint>

#include "scoped_exchange.h"

class FrameServerThread {
 public:
  // Serves frames of `project` over `server`, which outlives the thread;
  // fetchVideo gives no image (null) for `nullFrame`.
  FrameServerThread(ExchangeServer &server, const TestProject &project, int32_t nullFrame = -1);
  // Stops the loop and waits for it (at most one poll interval and a frame).
  ~FrameServerThread();
  FrameServerThread(const FrameServerThread &) = delete;
  FrameServerThread &operator=(const FrameServerThread &) = delete;
  int32_t framesFetched() const { return fetched_; }

 private:
  static DWORD WINAPI Loop(LPVOID self);
  ExchangeServer &server_;
  volatile LONG stop_ = 0;
  volatile LONG fetched_ = 0;
  HANDLE thread_ = nullptr;
};
