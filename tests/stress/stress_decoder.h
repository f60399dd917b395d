#pragma once
// One decompressor of zvstress, opened by the stream's handler as an
// application opens it, and the check of every frame it delivers.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdint>
#include <vector>

#include "stress_source.h"
#include "test_frames.h"

enum class FrameOutcome {
  Served,   // exactly the frame asked for
  NoImage,  // ICDecompress reported an error and left black: the frame not had
  Wrong,    // success with anything else: another frame, a torn or partial
            // copy, black, or the buffer as it was
  Failed,   // an error that left something other than black in the buffer
};

class StressDecoder {
 public:
  // `testFrames`: 0 when the host serves the demo project, else the id of
  // the test project whose frames it serves.
  StressDecoder(const StressSource &source, int32_t testFrames);
  ~StressDecoder();
  StressDecoder(const StressDecoder &) = delete;
  StressDecoder &operator=(const StressDecoder &) = delete;

  bool opened() const { return codec_ != nullptr; }
  // Decodes frame `frame` into a buffer filled with the canary first. For a
  // wrong frame, `found` gets the index the image's pixels name (-1: none).
  FrameOutcome decode(int32_t frame, int32_t *found);

 private:
  bool holds(int32_t frame) const;
  int32_t which() const;
  const StressSource &source_;
  TestProject project_;  // id 0: demo frames
  HIC codec_ = nullptr;
  BITMAPINFOHEADER input_ = {};
  BITMAPINFOHEADER output_ = {};
  std::vector<uint8_t> image_;
};
