#pragma once
// The vector steps of the Y'CbCr conversion (colour_rules.h has the rules), in
// SSE2, which every build of the product may assume; inline, so that each
// layout's block loop keeps everything in registers.
//
// A block of 32 pixels is loaded as 16-bit words, three per pixel pair
// (B0 G0, R0 B1, G1 R1), and taken apart into one vector per word of the
// pair. Each colour of the even pixels and of the odd ones is then one shift
// or one mask away, already in the form the weighing wants (the byte times
// 256, the mean of one pixel in 1/256). A chroma block's mean is the average
// of its pixels' means, which _mm_avg_epu16 takes exactly (the sums are even,
// so its rounding never applies). The samples come back as the high byte of
// a lane, so the even and odd results of 16 pixels merge into 16 bytes with a
// shift, a mask and an or: nothing is unpacked to words and packed back.
#include <emmintrin.h>

#include <cstdint>

#include "colour_rules.h"

// The steps are meant to melt into one loop body; a call between them would
// pass the vectors through memory.
#define COLOUR_INLINE inline __attribute__((always_inline))

constexpr int32_t kBlockPixels = 32;

// The colours of 16 pixels in 1/256 (the byte times 256), even and odd
// pixels apart: lane i holds pixels 2i and 2i + 1.
struct PixelMeans {
  __m128i evenB, evenG, evenR, oddB, oddG, oddR;
};

// One sample's weights as vectors: the magnitudes (colour_rules.h fixes
// which are negative) and the bias, each in every lane.
struct WeightVectors {
  __m128i b, g, r, bias;
};

struct YuvVectors {
  WeightVectors y, cb, cr;
};

enum class Sample { kY, kCb, kCr };

inline __m128i Lanes(int32_t value) {
  return _mm_set1_epi16(int16_t(uint16_t(value < 0 ? -value : value)));
}

inline WeightVectors VectorsOf(const SampleWeights &w) {
  return WeightVectors{Lanes(w.b), Lanes(w.g), Lanes(w.r), Lanes(w.bias)};
}

inline YuvVectors VectorsOf(const YuvWeights &w) {
  return YuvVectors{VectorsOf(w.y), VectorsOf(w.cb), VectorsOf(w.cr)};
}

// One round of interleaving six vectors of words with their partners three
// further on. Four rounds take 16 pixel pairs' three words apart: words 0 of
// pairs 0..7 and 8..15, then words 1, then words 2. Each round halves the
// stride between the words of one kind within a vector.
COLOUR_INLINE void InterleaveRound(__m128i v[6]) {
  const __m128i a0 = _mm_unpacklo_epi16(v[0], v[3]), a1 = _mm_unpackhi_epi16(v[0], v[3]);
  const __m128i a2 = _mm_unpacklo_epi16(v[1], v[4]), a3 = _mm_unpackhi_epi16(v[1], v[4]);
  const __m128i a4 = _mm_unpacklo_epi16(v[2], v[5]), a5 = _mm_unpackhi_epi16(v[2], v[5]);
  v[0] = a0, v[1] = a1, v[2] = a2, v[3] = a3, v[4] = a4, v[5] = a5;
}

inline __m128i HighBytes() {
  return _mm_set1_epi16(int16_t(0xFF00));
}

// The three words of 16 pixel pairs, taken apart: words[0] and words[1]
// hold B0 G0 of pairs 0..7 and 8..15, words[2] and [3] R0 B1, words[4] and
// [5] G1 R1. Reads exactly the 96 bytes of 32 pixels.
COLOUR_INLINE void LoadBlock(const uint8_t *bgr, __m128i words[6]) {
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i)
    words[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bgr + 16 * i));
#pragma GCC unroll 6
  for (int round = 0; round < 4; ++round) InterleaveRound(words);
}

// The colours of pixels 0..15 (half 0) or 16..31 (half 1) of a block.
COLOUR_INLINE PixelMeans MeansOf(const __m128i words[6], int half) {
  const __m128i high = HighBytes();
  const __m128i bg = words[half], rb = words[2 + half], gr = words[4 + half];
  return PixelMeans{_mm_slli_epi16(bg, 8),   _mm_and_si128(bg, high), _mm_slli_epi16(rb, 8),
                    _mm_and_si128(rb, high), _mm_slli_epi16(gr, 8),   _mm_and_si128(gr, high)};
}

// s of eight samples from the colours' means: the sample is its high byte.
// Cb and Cr subtract before they add, saturating (colour_rules.h).
template <Sample S>
COLOUR_INLINE __m128i Weigh(const WeightVectors &w, __m128i mb, __m128i mg, __m128i mr) {
  const __m128i tb = _mm_mulhi_epu16(mb, w.b), tg = _mm_mulhi_epu16(mg, w.g);
  const __m128i tr = _mm_mulhi_epu16(mr, w.r);
  if constexpr (S == Sample::kY)
    return _mm_add_epi16(_mm_add_epi16(w.bias, tb), _mm_add_epi16(tg, tr));
  if constexpr (S == Sample::kCb)
    return _mm_adds_epu16(_mm_subs_epu16(_mm_subs_epu16(w.bias, tg), tr), tb);
  return _mm_adds_epu16(_mm_subs_epu16(_mm_subs_epu16(w.bias, tg), tb), tr);
}

// The samples of 16 pixels, each from its own colour, as 16 bytes.
template <Sample S>
COLOUR_INLINE __m128i WeighPixels(const WeightVectors &w, const PixelMeans &p) {
  const __m128i even = Weigh<S>(w, p.evenB, p.evenG, p.evenR);
  const __m128i odd = Weigh<S>(w, p.oddB, p.oddG, p.oddR);
  return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, HighBytes()));
}

// The means of the eight pixel pairs of 16 pixels, B, G, R.
COLOUR_INLINE void PairMeans(const PixelMeans &p, __m128i means[3]) {
  means[0] = _mm_avg_epu16(p.evenB, p.oddB);
  means[1] = _mm_avg_epu16(p.evenG, p.oddG);
  means[2] = _mm_avg_epu16(p.evenR, p.oddR);
}

// Eight Cb and eight Cr lanes as 16 bytes Cb, Cr, Cb, Cr...
COLOUR_INLINE __m128i InterleaveChroma(__m128i cb, __m128i cr) {
  return _mm_or_si128(_mm_srli_epi16(cb, 8), _mm_and_si128(cr, HighBytes()));
}

// Sixteen lanes of samples as 16 bytes.
COLOUR_INLINE __m128i SampleBytes(__m128i first, __m128i second) {
  return _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
}

inline void Store(uint8_t *out, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
}
