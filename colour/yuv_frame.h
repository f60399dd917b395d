#pragma once
// A whole frame from the host's bottom-up B, G, R image to one of the Y'CbCr
// layouts, by the rules of colour_rules.h, in one pass: each source row is
// read once and each output byte written once, with nothing allocated.
#include <cstdint>

#include "colour_rules.h"

enum class YuvPacking {
  kPlanarUV,      // Y', then a Cb plane, then a Cr plane
  kPlanarVU,      // Y', then Cr, then Cb
  kSemiPlanarUV,  // Y', then one plane of Cb, Cr pairs (4:2:0 only)
  kPackedYuyv,    // Y' Cb Y' Cr for each pixel pair (4:2:2 only)
  kPackedUyvy,    // Cb Y' Cr Y' for each pixel pair (4:2:2 only)
};

struct YuvLayout {
  Chroma chroma;
  YuvPacking packing;
};

// Bytes of one image: Y' plus both chroma planes, whatever the packing.
int64_t YuvImageBytes(int32_t width, int32_t height, Chroma chroma);

// Writes YuvImageBytes(width, height, layout.chroma) bytes to `out`, rows top
// first. The packed layouts need an even width (the caller checks).
void ConvertToYuv(const YuvLayout &layout, const ColourRules &rules, const uint8_t *image,
                  int32_t width, int32_t height, uint8_t *out);

// Black in that layout: Y' at the range's black, Cb and Cr 128.
void FillYuvBlack(const YuvLayout &layout, const ColourRules &rules, int32_t width, int32_t height,
                  uint8_t *out);
