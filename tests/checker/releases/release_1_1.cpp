// Release 1.1's roles, as shipped, in a namespace of their own.
#include <cstdint>
#include <cstring>

#include "fourcc.h"
#include "frame_image.h"
#include "releases.h"
#include "windows.h"

#define __cdecl
namespace release_1_1 {
// The same region accessors as for 1.0, now also covering the spare slot's copies.
ZV_RELEASE_REGION_ACCESS
#include "1.1/exchange.cpp"
#include "1.1/exchange_guard.cpp"
#include "1.1/spare_slot.cpp"
}  // namespace release_1_1

namespace releases {

namespace {

using namespace release_1_1;

// Beyond 1.0's fields, this carries the view's byte count, which Start checks the spare slot
// against, and the host wait cap.
ExchangeObjects ObjectsOf(const Objects &objects) {
  ExchangeObjects own;
  own.view = objects.view;
  own.viewBytes = SIZE_T(objects.viewBytes);
  own.commandEvent = objects.commandEvent;
  own.finishEvent = objects.finishEvent;
  own.mutex = objects.mutex;
  own.guard = static_cast<ExchangeGuard *>(objects.guard);
  own.hostWaitCapMs = objects.hostWaitCapMs;
  return own;
}

class Client11 : public Client {
 public:
  explicit Client11(const Objects &objects) : objects_(ObjectsOf(objects)) {}
  Reply Request(int32_t frame, void *output, int32_t bytes) override {
    uint8_t token[4];
    ::WriteFrameToken(token, frame);
    return Reply(RequestFrame(objects_, token, output, bytes));
  }

 private:
  ExchangeObjects objects_;
};

// As its output run set the objects up: the spare slot where the region has
// room for it, the guard started once the events exist.
class Host11 : public Host {
 public:
  explicit Host11(const Objects &objects) : objects_(ObjectsOf(objects)) {}
  void Start(int32_t width, int32_t height, int32_t frameCount) override {
    width_ = width;
    height_ = height;
    const int32_t bytes = FrameImageSize(width, height);
    const int32_t spareOffset = SpareSlotOffset(bytes);
    // Both are reset on every Start, so nothing lent or planned in the previous run carries over.
    objects_.spare = SpareSlot();
    objects_.requestSeen = false;
    // The slot is used only when the view holds both images: for a 6-byte frame, SpareSlotOffset
    // gives 64 and RegionBytes 70, so a view of 70 bytes or more gets offset 64; otherwise the
    // offset stays 0 and the run has no spare.
    if (uint64_t(RegionBytes(bytes, spareOffset)) <= objects_.viewBytes)
      objects_.spare.offset = spareOffset;
    // The guard is told the slot's offset, 0 when there is none, and is given the finish event.
    StartGuardedRun(objects_.guard, bytes, frameCount, objects_.spare.offset, objects_.finishEvent);
  }
  void Serve(FetchFrame fetch) override { ServeFrameRequest(objects_, width_, height_, fetch); }
  // 1.1's run end takes the finish event as well.
  void Stop() override { EndGuardedRun(objects_.guard, objects_.finishEvent); }

 private:
  ExchangeObjects objects_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace

::std::unique_ptr<Client> ClientOf11(const Objects &objects) {
  return ::std::make_unique<Client11>(objects);
}

::std::unique_ptr<Host> HostOf11(const Objects &objects) {
  return ::std::make_unique<Host11>(objects);
}

}  // namespace releases
