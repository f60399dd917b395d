#pragma once
// What one frame becomes on the pipe: Y4M (its frame header and planes) or a
// raw frame, converted from the host's frame image by the colour library.
#include <cstdint>
#include <string>

#include "colour_rules.h"
#include "output_format.h"
#include "pipe_options.h"

struct FrameEncoder {
  const OutputFormat *format = nullptr;
  ColourRules rules;
  bool y4m = false;  // each frame starts with the Y4M frame header
  int32_t width = 0, height = 0;
  std::string streamHeader;  // written once, before the first frame
  int64_t frameBytes = 0;    // what EncodeFrame writes per frame
};

FrameEncoder MakeFrameEncoder(const PipeOptions &options, int32_t width, int32_t height,
                              uint32_t rate, uint32_t scale);

void EncodeFrame(const FrameEncoder &encoder, const uint8_t *image, uint8_t *out);

// A frame encoded as the exchange hands it over, where it lies in the region:
// one read of the region, one write of `out`. EncodeInto is a FrameSink's
// take, its context an EncodeTarget.
struct EncodeTarget {
  const FrameEncoder *encoder;
  uint8_t *out;
};
void EncodeInto(void *context, const uint8_t *image, int32_t bytes);
