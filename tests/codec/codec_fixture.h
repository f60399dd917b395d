#pragma once
// What the codec tests share: the built driver's DriverProc, bitmap headers,
// and a serving side that plays the output run inside the test process.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange_objects.h"
#include "fourcc.h"
#include "test_support.h"

// DriverProc of the built Zelvanoor.vcm, loaded the way the system loads it.
DRIVERPROC LoadCodecDriverProc();

// Opens an instance through DRV_OPEN without ICOPEN record; closes it on
// destruction.
class DriverInstance {
 public:
  DriverInstance();
  ~DriverInstance();
  DriverInstance(const DriverInstance &) = delete;
  DriverInstance &operator=(const DriverInstance &) = delete;
  DWORD_PTR id() const { return id_; }
  LRESULT send(UINT message, LPARAM lParam1 = 0, LPARAM lParam2 = 0) const;
  // ICM_DECOMPRESS of one frame token into `output`.
  LRESULT decompress(int32_t token, BITMAPINFOHEADER *outputFormat, void *output,
                     DWORD flags = 0) const;

 private:
  DWORD_PTR id_;
};

// Frames a serving run offers by default: enough for any token a test sends.
constexpr int32_t kServingRunFrames = 100000;

// Creates the exchange objects for a run of a test project of width x height,
// as an output run does (with the guard unless told to speak only the plain
// handshake, as an earlier build did), and answers requests with its test
// frames, whose first bytes are never their own number, on its own thread
// through the real server role. Records every frame index the host rendered.
class ServingRun {
 public:
  ServingRun(int32_t width, int32_t height, ExchangeGuarding guarding = ExchangeGuarding::kGuarded,
             int32_t frameCount = kServingRunFrames);
  ~ServingRun();  // stops serving and closes the objects
  ServingRun(const ServingRun &) = delete;
  ServingRun &operator=(const ServingRun &) = delete;
  bool ok() const { return thread_ != nullptr; }
  void *view() const { return server_.view; }
  const TestProject &project() const { return project_; }
  // True when `image` is exactly frame `frame` of this run.
  bool holds(int32_t frame, const uint8_t *image) const;
  // Which of the first frames `image` is, for messages; -1: none.
  int32_t found(const uint8_t *image) const;
  std::vector<int32_t> requests() const;

 private:
  static DWORD WINAPI Serve(void *self);
  TestProject project_;
  ExchangeServer server_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
};

// Writes a token AVI as the writer makes it, ZVNR video of four-byte frame
// tokens, at `path`; between AVIFileInit and AVIFileExit.
bool WriteTokenAvi(const std::string &path, int32_t width, int32_t height, int32_t frames);

// True when none of the exchange names can be opened.
bool NoExchangeObjects();
