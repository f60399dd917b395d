#pragma once
// Peers of earlier releases in the model: the client and server roles of
// releases 1.0 and 1.1 as they shipped (their role files, kept in
// releases/1.0 and releases/1.1), compiled each in a namespace of its own over
// the model's Win32 calls (releases/windows.h). A scenario puts them beside
// this build's roles on the same objects, as users mix versions.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace releases {

// The region the model's processes share: a copy into it is a write of a
// slot (or, four bytes at its start, a store to the request word), a copy out
// of it a read of a slot.
void SetRegion(uint8_t *region, size_t bytes);
void *RegionCopy(void *to, const void *from, size_t bytes);
int32_t RegionReadToken(const void *bytes);
void RegionWriteToken(void *bytes, int32_t token);

// What the earlier releases' RequestFrame returns, in their order (1.0 knows
// the first three).
enum class Reply { kDelivered, kRefused, kUnanswered, kRunEnded, kHostGone, kCapReached };

// The named objects as one process of an earlier release sees them.
struct Objects {
  uint8_t *view = nullptr;
  uint64_t viewBytes = 0;
  void *commandEvent = nullptr;
  void *finishEvent = nullptr;
  void *mutex = nullptr;
  void *guard = nullptr;  // the guard record, shared with every other build
  uint32_t hostWaitCapMs = 0;
};

class Client {
 public:
  virtual ~Client() = default;
  // Frame `frame` of a stream of `bytes` bytes a frame into `output`.
  virtual Reply Request(int32_t frame, void *output, int32_t bytes) = 0;
};

typedef void *(*FetchFrame)(int32_t frame);

class Host {
 public:
  virtual ~Host() = default;
  // A run of width x height frames, frameCount of them, as the release's
  // output run set it up; its turns; its end.
  virtual void Start(int32_t width, int32_t height, int32_t frameCount) = 0;
  virtual void Serve(FetchFrame fetch) = 0;
  virtual void Stop() = 0;
};

std::unique_ptr<Client> ClientOf10(const Objects &objects);
std::unique_ptr<Client> ClientOf11(const Objects &objects);
std::unique_ptr<Host> HostOf10(const Objects &objects);
std::unique_ptr<Host> HostOf11(const Objects &objects);

}  // namespace releases
