#pragma once
// The vector steps of the Y'CbCr conversion (colour_rules.h has the rules),
// written once in the operations of vector_sse2.h or vector_avx2.h, whichever
// the including file included first; inline, so that each layout's block loop
// keeps everything in registers.
//
// A block of 32 pixels is loaded as 16-bit words, three per pixel pair
// (B0 G0, R0 B1, G1 R1), and taken apart into one vector per word of the
// pair. Each colour of the even pixels and of the odd ones is then one shift
// or one mask away, already in the form the weighing wants (the byte times
// 256, the mean of one pixel in 1/256). A chroma block's mean is the average
// of its pixels' means, which the rounding average takes exactly (the sums
// are even, so its rounding never applies). The samples come back as the
// high byte of a lane, so the even and odd results of 16 pixels merge into 16
// bytes with a shift, a mask and an or: nothing is unpacked to words and
// packed back. With AVX2 each 128-bit lane holds a block of its own.
#include <cstdint>

#include "colour_rules.h"

namespace {

constexpr int32_t kBlockPixels = 32;

// The colours of 16 pixels in 1/256 (the byte times 256), even and odd
// pixels apart: lane i holds pixels 2i and 2i + 1.
struct PixelMeans {
  Vec evenB, evenG, evenR, oddB, oddG, oddR;
};

// One sample's weights as vectors: the magnitudes (colour_rules.h fixes
// which are negative) and the bias, each in every lane.
struct WeightVectors {
  Vec b, g, r, bias;
};

struct YuvVectors {
  WeightVectors y, cb, cr;
};

enum class Sample { kY, kCb, kCr };

COLOUR_INLINE Vec Lanes(int32_t value) {
  return Set16(int16_t(uint16_t(value < 0 ? -value : value)));
}

COLOUR_INLINE WeightVectors VectorsOf(const SampleWeights &w) {
  return WeightVectors{Lanes(w.b), Lanes(w.g), Lanes(w.r), Lanes(w.bias)};
}

COLOUR_INLINE YuvVectors VectorsOf(const YuvWeights &w) {
  return YuvVectors{VectorsOf(w.y), VectorsOf(w.cb), VectorsOf(w.cr)};
}

// One round of interleaving six vectors of words with their partners three
// further on. Four rounds take 16 pixel pairs' three words apart: words 0 of
// pairs 0..7 and 8..15, then words 1, then words 2. Each round halves the
// stride between the words of one kind within a vector.
COLOUR_INLINE void InterleaveRound(Vec v[6]) {
  const Vec a0 = Unpacklo16(v[0], v[3]), a1 = Unpackhi16(v[0], v[3]);
  const Vec a2 = Unpacklo16(v[1], v[4]), a3 = Unpackhi16(v[1], v[4]);
  const Vec a4 = Unpacklo16(v[2], v[5]), a5 = Unpackhi16(v[2], v[5]);
  v[0] = a0, v[1] = a1, v[2] = a2, v[3] = a3, v[4] = a4, v[5] = a5;
}

COLOUR_INLINE Vec HighBytes() {
  return Set16(int16_t(0xFF00));
}

// The three words of 16 pixel pairs, taken apart: words[0] and words[1]
// hold B0 G0 of pairs 0..7 and 8..15, words[2] and [3] R0 B1, words[4] and
// [5] G1 R1. Reads exactly the 96 bytes of 32 pixels.
COLOUR_INLINE void LoadBlock(const uint8_t *bgr, Vec words[6]) {
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i) words[i] = LoadBlockPart(bgr, i);
#pragma GCC unroll 6
  for (int round = 0; round < 4; ++round) InterleaveRound(words);
}

// The colours of pixels 0..15 (half 0) or 16..31 (half 1) of a block.
COLOUR_INLINE PixelMeans MeansOf(const Vec words[6], int half) {
  const Vec high = HighBytes();
  const Vec bg = words[half], rb = words[2 + half], gr = words[4 + half];
  return PixelMeans{ShiftLeft8(bg), And(bg, high),  ShiftLeft8(rb),
                    And(rb, high),  ShiftLeft8(gr), And(gr, high)};
}

// s of eight samples from the colours' means: the sample is its high byte.
// Cb and Cr subtract before they add, saturating (colour_rules.h).
template <Sample S>
COLOUR_INLINE Vec Weigh(const WeightVectors &w, Vec mb, Vec mg, Vec mr) {
  const Vec tb = MulHigh(mb, w.b), tg = MulHigh(mg, w.g);
  const Vec tr = MulHigh(mr, w.r);
  if constexpr (S == Sample::kY) return Add(Add(w.bias, tb), Add(tg, tr));
  if constexpr (S == Sample::kCb)
    return AddSaturated(SubtractSaturated(SubtractSaturated(w.bias, tg), tr), tb);
  return AddSaturated(SubtractSaturated(SubtractSaturated(w.bias, tg), tb), tr);
}

// The samples of 16 pixels, each from its own colour, as 16 bytes.
template <Sample S>
COLOUR_INLINE Vec WeighPixels(const WeightVectors &w, const PixelMeans &p) {
  const Vec even = Weigh<S>(w, p.evenB, p.evenG, p.evenR);
  const Vec odd = Weigh<S>(w, p.oddB, p.oddG, p.oddR);
  return Or(ShiftRight8(even), And(odd, HighBytes()));
}

// The means of the eight pixel pairs of 16 pixels, B, G, R.
COLOUR_INLINE void PairMeans(const PixelMeans &p, Vec means[3]) {
  means[0] = Average(p.evenB, p.oddB);
  means[1] = Average(p.evenG, p.oddG);
  means[2] = Average(p.evenR, p.oddR);
}

// Eight Cb and eight Cr lanes as 16 bytes Cb, Cr, Cb, Cr...
COLOUR_INLINE Vec InterleaveChroma(Vec cb, Vec cr) {
  return Or(ShiftRight8(cb), And(cr, HighBytes()));
}

// Sixteen lanes of samples as 16 bytes.
COLOUR_INLINE Vec SampleBytes(Vec first, Vec second) {
  return PackBytes(ShiftRight8(first), ShiftRight8(second));
}

}  // namespace
