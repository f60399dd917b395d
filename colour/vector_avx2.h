#pragma once
// vector_sse2.h's operations on AVX2's 256-bit registers: two 32-pixel blocks
// at a time, one in each 128-bit lane. Every operation used works within its
// lane, so each lane computes exactly what SSE2 computes for its block, and
// the two paths write the same bytes.
#include <immintrin.h>

#include <cstdint>

#define COLOUR_INLINE inline __attribute__((always_inline))

namespace {

using Vec = __m256i;

constexpr int kLanes = 2;

// The blocks' bytes, as in the source row: 96 per block.
constexpr int kBlockBytes = 96;

COLOUR_INLINE Vec Set16(int16_t value) {
  return _mm256_set1_epi16(value);
}

COLOUR_INLINE Vec LoadBlockPart(const uint8_t *block, int i) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
  const __m128i second =
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + kBlockBytes + 16 * i));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

COLOUR_INLINE void StoreLanes(uint8_t *first, uint8_t *second, Vec v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(first), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(second), _mm256_extracti128_si256(v, 1));
}

COLOUR_INLINE Vec Unpacklo16(Vec a, Vec b) {
  return _mm256_unpacklo_epi16(a, b);
}
COLOUR_INLINE Vec Unpackhi16(Vec a, Vec b) {
  return _mm256_unpackhi_epi16(a, b);
}
COLOUR_INLINE Vec Unpacklo8(Vec a, Vec b) {
  return _mm256_unpacklo_epi8(a, b);
}
COLOUR_INLINE Vec Unpackhi8(Vec a, Vec b) {
  return _mm256_unpackhi_epi8(a, b);
}
COLOUR_INLINE Vec ShiftLeft8(Vec a) {
  return _mm256_slli_epi16(a, 8);
}
COLOUR_INLINE Vec ShiftRight8(Vec a) {
  return _mm256_srli_epi16(a, 8);
}
COLOUR_INLINE Vec And(Vec a, Vec b) {
  return _mm256_and_si256(a, b);
}
COLOUR_INLINE Vec Or(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
COLOUR_INLINE Vec MulHigh(Vec a, Vec b) {
  return _mm256_mulhi_epu16(a, b);
}
COLOUR_INLINE Vec Add(Vec a, Vec b) {
  return _mm256_add_epi16(a, b);
}
COLOUR_INLINE Vec AddSaturated(Vec a, Vec b) {
  return _mm256_adds_epu16(a, b);
}
COLOUR_INLINE Vec SubtractSaturated(Vec a, Vec b) {
  return _mm256_subs_epu16(a, b);
}
COLOUR_INLINE Vec Average(Vec a, Vec b) {
  return _mm256_avg_epu16(a, b);
}
COLOUR_INLINE Vec PackBytes(Vec a, Vec b) {
  return _mm256_packus_epi16(a, b);
}

}  // namespace
