#pragma once
// The row steps of the Y'CbCr conversion (yuv_rules.h has the rules), in SSE2,
// which every build of the product may use.
//
// Rows of 16-bit values live in scratch buffers of kRowSlack elements more
// than the row: the steps that only read and write scratch rows work in whole
// vectors past the row's end; the ones that touch the frame stop at its end
// and do the last few pixels one by one.
#include <cstdint>

#include "yuv_rules.h"

constexpr int32_t kRowSlack = 64;

// The three colour planes of one row, or of sums over a chroma block.
struct ColourRow {
  int16_t *b, *g, *r;
};

// Splits `width` pixels of B, G, R bytes into the three planes.
void SplitPixels(const uint8_t *bgr, int32_t width, ColourRow row);

// row += other, for `count` elements of each plane.
void AddRows(ColourRow row, ColourRow other, int32_t count);

// sums[i] = row[2i] + row[2i + 1] for i < (width + 1) / 2; with an odd width
// the last pixel counts twice (and is written once past the row's end).
void SumPairs(ColourRow row, int32_t width, ColourRow sums);

// out[i] = WeighSample(w, b[i], g[i], r[i]) for `count` bytes.
void WeighRow(ColourRow row, int32_t count, const SampleWeights &w, uint8_t *out);
