#include "colour_rules.h"

#include <cmath>

namespace {

constexpr double kOne = 65536.0;  // 2^16, the weights' fraction

int32_t Weight(double coefficient) {
  return int32_t(std::lround(coefficient * kOne));
}

// `total` is what the three weights add up to; G's weight makes it exact.
SampleWeights Plane(double kb, double kr, double total, int32_t offset) {
  SampleWeights w;
  w.b = Weight(kb);
  w.r = Weight(kr);
  w.g = Weight(total) - w.b - w.r;
  w.bias = offset * 256 + 128;
  return w;
}

}  // namespace

Matrix DefaultMatrix(int32_t height) {
  return height >= 720 ? Matrix::kBt709 : Matrix::kBt601;
}

ColourRules DefaultRules(int32_t height) {
  ColourRules rules;
  rules.matrix = DefaultMatrix(height);
  rules.range = SampleRange::kLimited;
  return rules;
}

YuvWeights WeightsFor(const ColourRules &rules) {
  const bool bt709 = rules.matrix == Matrix::kBt709;
  const double kr = bt709 ? 0.2126 : 0.299;
  const double kb = bt709 ? 0.0722 : 0.114;
  const bool limited = rules.range == SampleRange::kLimited;
  const double sy = limited ? 219.0 / 255.0 : 1.0;
  const double sc = limited ? 224.0 / 255.0 : 1.0;
  YuvWeights weights;
  weights.y = Plane(sy * kb, sy * kr, sy, limited ? 16 : 0);
  // Cb = sc/2 B - sc/2 E / (1 - Kb): the B weight takes the part of E in B.
  weights.cb = Plane(sc / 2, -sc / 2 * kr / (1 - kb), 0, 128);
  weights.cr = Plane(-sc / 2 * kb / (1 - kr), sc / 2, 0, 128);
  return weights;
}

int32_t ChromaWidth(int32_t width, Chroma chroma) {
  return chroma == Chroma::k444 ? width : (width + 1) / 2;
}

int32_t ChromaHeight(int32_t height, Chroma chroma) {
  return chroma == Chroma::k420 ? (height + 1) / 2 : height;
}
