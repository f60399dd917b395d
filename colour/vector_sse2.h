#pragma once
// The vector operations the Y'CbCr kernels (yuv_kernels.h) are written in, on
// SSE2's 128-bit registers: one 32-pixel block at a time. vector_avx2.h has the
// same names on 256-bit registers; a source file includes exactly one of the
// two before the kernels, and everything stays inside the file (an unnamed
// namespace), so that no function compiled for one instruction set can stand
// in for the other's at link time.
#include <emmintrin.h>

#include <cstdint>

#define COLOUR_INLINE inline __attribute__((always_inline))

namespace {

using Vec = __m128i;

// 32-pixel blocks side by side in one vector: one lane each.
constexpr int kLanes = 1;

COLOUR_INLINE Vec Set16(int16_t value) {
  return _mm_set1_epi16(value);
}

// Bytes 16 i .. 16 i + 15 of the block at `block`.
COLOUR_INLINE Vec LoadBlockPart(const uint8_t *block, int i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
}

// The block's 16 bytes to `first`; `second` is the next block's (unused here).
COLOUR_INLINE void StoreLanes(uint8_t *first, uint8_t *, Vec v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(first), v);
}

COLOUR_INLINE Vec Unpacklo16(Vec a, Vec b) {
  return _mm_unpacklo_epi16(a, b);
}
COLOUR_INLINE Vec Unpackhi16(Vec a, Vec b) {
  return _mm_unpackhi_epi16(a, b);
}
COLOUR_INLINE Vec Unpacklo8(Vec a, Vec b) {
  return _mm_unpacklo_epi8(a, b);
}
COLOUR_INLINE Vec Unpackhi8(Vec a, Vec b) {
  return _mm_unpackhi_epi8(a, b);
}
COLOUR_INLINE Vec ShiftLeft8(Vec a) {
  return _mm_slli_epi16(a, 8);
}
COLOUR_INLINE Vec ShiftRight8(Vec a) {
  return _mm_srli_epi16(a, 8);
}
COLOUR_INLINE Vec And(Vec a, Vec b) {
  return _mm_and_si128(a, b);
}
COLOUR_INLINE Vec Or(Vec a, Vec b) {
  return _mm_or_si128(a, b);
}
COLOUR_INLINE Vec MulHigh(Vec a, Vec b) {
  return _mm_mulhi_epu16(a, b);
}
COLOUR_INLINE Vec Add(Vec a, Vec b) {
  return _mm_add_epi16(a, b);
}
COLOUR_INLINE Vec AddSaturated(Vec a, Vec b) {
  return _mm_adds_epu16(a, b);
}
COLOUR_INLINE Vec SubtractSaturated(Vec a, Vec b) {
  return _mm_subs_epu16(a, b);
}
COLOUR_INLINE Vec Average(Vec a, Vec b) {
  return _mm_avg_epu16(a, b);
}
COLOUR_INLINE Vec PackBytes(Vec a, Vec b) {
  return _mm_packus_epi16(a, b);
}

}  // namespace
