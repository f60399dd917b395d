#pragma once
// A whole frame from the host's bottom-up B, G, R image to Y'CbCr planes, by
// the rules of yuv_rules.h.
#include <cstdint>
#include <vector>

#include "yuv_kernels.h"
#include "yuv_rules.h"

// The conversion of one run: its shape, its weights and the scratch rows,
// made once so that a frame allocates nothing.
struct YuvConverter {
  int32_t width = 0, height = 0;
  Chroma chroma = Chroma::k420;
  YuvWeights weights = {};
  std::vector<int16_t> scratch;
  ColourRow upper = {}, lower = {}, sums = {};
};

YuvConverter MakeYuvConverter(int32_t width, int32_t height, Matrix matrix, SampleRange range,
                              Chroma chroma);

// Writes YuvFrameBytes(width, height, chroma) bytes to `out`: Y', Cb, Cr.
void ConvertToYuv(YuvConverter *converter, const uint8_t *image, uint8_t *out);
