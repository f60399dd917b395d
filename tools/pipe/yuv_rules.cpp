/*
 * Turns a matrix, a range and a chroma layout into fixed-point weights for each plane, and sizes
 * the planes. Plane rounds the B and R coefficients to 15 fraction bits and makes G the remainder.
 * It also folds the offset and the rounding half into bias.
 */
#include "yuv_rules.h"

#include <cmath>

namespace {

constexpr double kOne = 32768.0;  // 2^15, the weights' fraction

int16_t Weight(double coefficient) {
  return int16_t(std::lround(coefficient * kOne));
}

SampleWeights Plane(double kb, double kr, double total, int32_t offset, int shift) {
  SampleWeights w;
  w.b = Weight(kb);
  w.r = Weight(kr);
  // Taking G as the remainder keeps the total exact. For BT.601 full-range Y', B = round(3735.552)
  // = 3736 and R = round(9797.632) = 9798, so G = 32768 - 3736 - 9798 = 19234.
  w.g = int16_t(std::lround(total * kOne) - w.b - w.r);
  // For example, limited-range Y' gives 16 << 15 plus 16384.
  w.bias = (offset << shift) + (1 << (shift - 1));
  w.shift = shift;
  return w;
}

}  // namespace

YuvWeights WeightsFor(Matrix matrix, SampleRange range, Chroma chroma) {
  const double kr = matrix == Matrix::kBt709 ? 0.2126 : 0.299;
  const double kb = matrix == Matrix::kBt709 ? 0.0722 : 0.114;
  const bool limited = range == SampleRange::kLimited;
  const double sy = limited ? 219.0 / 255.0 : 1.0;
  const double sc = limited ? 224.0 / 255.0 : 1.0;
  // The shift divides by the block size as well: 17 for the four-pixel sums of 4:2:0 and 16 for
  // the pairs of 4:2:2.
  const int chromaShift = 15 + (chroma == Chroma::k420 ? 2 : chroma == Chroma::k422 ? 1 : 0);
  YuvWeights weights;
  weights.y = Plane(sy * kb, sy * kr, sy, limited ? 16 : 0, 15);
  // Cb = sc/2 B - sc/2 E / (1 - Kb): the B weight takes the part of E in B.
  weights.cb = Plane(sc / 2, -sc / 2 * kr / (1 - kb), 0, 128, chromaShift);
  weights.cr = Plane(-sc / 2 * kb / (1 - kr), sc / 2, 0, 128, chromaShift);
  return weights;
}

int32_t ChromaWidth(int32_t width, Chroma chroma) {
  // An odd width rounds up, so 5 gives 3.
  return chroma == Chroma::k444 ? width : (width + 1) / 2;
}

int32_t ChromaHeight(int32_t height, Chroma chroma) {
  return chroma == Chroma::k420 ? (height + 1) / 2 : height;
}

// For example, 1920 x 1080 in 4:2:0 gives 2073600 + 2 x 960 x 540 = 3110400 bytes.
int64_t YuvFrameBytes(int32_t width, int32_t height, Chroma chroma) {
  return int64_t(width) * height +
         2 * int64_t(ChromaWidth(width, chroma)) * ChromaHeight(height, chroma);
}
