// Release 1.0's roles, as shipped, in a namespace of their own.
#include <cstdint>
#include <cstring>

#include "fourcc.h"
#include "frame_image.h"
#include "releases.h"
#include "windows.h"

#define __cdecl
namespace release_1_0 {
// Placed before the included role files, the macro makes their std::memcpy and token calls inside
// release_1_0 go through the model's region accessors.
ZV_RELEASE_REGION_ACCESS
#include "1.0/exchange.cpp"
#include "1.0/exchange_guard.cpp"
}  // namespace release_1_0

namespace releases {

namespace {

using namespace release_1_0;

// Copies the handles into 1.0's own ExchangeObjects, which take no view size or wait cap; the
// guard pointer is cast to 1.0's guard layout.
ExchangeObjects ObjectsOf(const Objects &objects) {
  ExchangeObjects own;
  own.view = objects.view;
  own.commandEvent = objects.commandEvent;
  own.finishEvent = objects.finishEvent;
  own.mutex = objects.mutex;
  own.guard = static_cast<ExchangeGuard *>(objects.guard);
  return own;
}

class Client10 : public Client {
 public:
  explicit Client10(const Objects &objects) : objects_(ObjectsOf(objects)) {}
  Reply Request(int32_t frame, void *output, int32_t bytes) override {
    uint8_t token[4];
    ::WriteFrameToken(token, frame);
    // RequestFrame's result converts to Reply by value, so the two orders must match.
    return Reply(RequestFrame(objects_, token, output, bytes));
  }

 private:
  ExchangeObjects objects_;
};

class Host10 : public Host {
 public:
  explicit Host10(const Objects &objects) : objects_(ObjectsOf(objects)) {}
  void Start(int32_t width, int32_t height, int32_t frameCount) override {
    width_ = width;
    height_ = height;
    // 1.0's run start takes only the frame's byte count and the frame count: no spare slot and no
    // finish event.
    StartGuardedRun(objects_.guard, FrameImageSize(width, height), frameCount);
  }
  void Serve(FetchFrame fetch) override { ServeFrameRequest(objects_, width_, height_, fetch); }
  void Stop() override { EndGuardedRun(objects_.guard); }

 private:
  ExchangeObjects objects_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace

::std::unique_ptr<Client> ClientOf10(const Objects &objects) {
  return ::std::make_unique<Client10>(objects);
}

::std::unique_ptr<Host> HostOf10(const Objects &objects) {
  return ::std::make_unique<Host10>(objects);
}

}  // namespace releases
