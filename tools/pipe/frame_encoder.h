#pragma once
// What one frame becomes on the pipe: Y4M (its frame header and planes) or a
// raw 24-bit frame, from the host's frame image.
#include <cstdint>
#include <string>

#include "pipe_options.h"
#include "raw_convert.h"
#include "yuv_convert.h"

struct FrameEncoder {
  VideoOut video = VideoOut::kY4m;
  int32_t width = 0, height = 0;
  YuvConverter yuv;
  std::string streamHeader;  // written once, before the first frame
  int64_t frameBytes = 0;    // what EncodeFrame writes per frame
};

FrameEncoder MakeFrameEncoder(const PipeOptions &options, int32_t width, int32_t height,
                              uint32_t rate, uint32_t scale);

void EncodeFrame(FrameEncoder *encoder, const uint8_t *image, uint8_t *out);
