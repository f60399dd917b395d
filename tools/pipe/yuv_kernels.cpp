/*
 * Holds the SSE2 row kernels. They split interleaved B, G, R bytes into 16-bit planes, add two
 * rows, sum neighbouring pairs, and weigh the three planes into 8-bit samples. AddRows and
 * SumPairs only touch scratch rows and run in whole vectors of 8, past the end into the kRowSlack
 * tail. SplitPixels and WeighRow read or write the frame, so they stop at its end and handle the
 * leftover pixels one at a time.
 */
#include "yuv_kernels.h"

#include <emmintrin.h>

namespace {

// One round of interleaving six vectors with their partners three further
// on. Five rounds take 32 pixels of B, G, R bytes apart into 16 B, 16 B,
// 16 G, 16 G, 16 R, 16 R: each round halves the stride between the bytes of
// one colour within a vector.
inline void InterleaveRound(__m128i v[6]) {
  const __m128i a0 = _mm_unpacklo_epi8(v[0], v[3]), a1 = _mm_unpackhi_epi8(v[0], v[3]);
  const __m128i a2 = _mm_unpacklo_epi8(v[1], v[4]), a3 = _mm_unpackhi_epi8(v[1], v[4]);
  const __m128i a4 = _mm_unpacklo_epi8(v[2], v[5]), a5 = _mm_unpackhi_epi8(v[2], v[5]);
  v[0] = a0, v[1] = a1, v[2] = a2, v[3] = a3, v[4] = a4, v[5] = a5;
}

// Zero-extends 16 bytes into 16 words and stores them as two vectors.
inline void StoreWords(int16_t *out, __m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(bytes, zero));
}

inline __m128i Load(const int16_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline void Store(int16_t *p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

}  // namespace

void SplitPixels(const uint8_t *bgr, int32_t width, ColourRow row) {
  int32_t x = 0;
  // 32 pixels are 96 bytes, which is exactly six 16-byte loads.
  for (; x + 32 <= width; x += 32) {
    __m128i v[6];
    for (int i = 0; i < 6; ++i)
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bgr + 3 * x + 16 * i));
    for (int round = 0; round < 5; ++round) InterleaveRound(v);
    StoreWords(row.b + x, v[0]);
    StoreWords(row.b + x + 16, v[1]);
    StoreWords(row.g + x, v[2]);
    StoreWords(row.g + x + 16, v[3]);
    StoreWords(row.r + x, v[4]);
    StoreWords(row.r + x + 16, v[5]);
  }
  // Handles the fewer than 32 pixels that are left over, one at a time.
  for (; x < width; ++x) {
    row.b[x] = bgr[3 * x];
    row.g[x] = bgr[3 * x + 1];
    row.r[x] = bgr[3 * x + 2];
  }
}

// count is rounded up to a multiple of 8, so a count of 10 touches 16 elements; the slack holds
// the extra ones. A sum of two rows is at most 510, so it fits in 16 bits.
void AddRows(ColourRow row, ColourRow other, int32_t count) {
  int16_t *const rows[3] = {row.b, row.g, row.r};
  const int16_t *const others[3] = {other.b, other.g, other.r};
  for (int c = 0; c < 3; ++c)
    for (int32_t x = 0; x < count; x += 8)
      Store(rows[c] + x, _mm_add_epi16(Load(rows[c] + x), Load(others[c] + x)));
}

void SumPairs(ColourRow row, int32_t width, ColourRow sums) {
  int16_t *const rows[3] = {row.b, row.g, row.r};
  int16_t *const out[3] = {sums.b, sums.g, sums.r};
  const __m128i ones = _mm_set1_epi16(1);
  // Each pass of 8 sums reads 16 elements, from 2i to 2i + 15.
  const int32_t pairs = (width + 1) / 2;
  for (int c = 0; c < 3; ++c) {
    // With an odd width the last pixel is copied one past the row, so it pairs with itself. For
    // example, width 5 gives sums 0+1, 2+3 and 4+4.
    if (width & 1) rows[c][width] = rows[c][width - 1];
    for (int32_t i = 0; i < pairs; i += 8) {
      // madd with ones adds neighbouring words into 32 bits. low gives sums i to i + 3 and high
      // gives sums i + 4 to i + 7. The pack saturates, but four pixels reach at most 1020.
      const __m128i low = _mm_madd_epi16(Load(rows[c] + 2 * i), ones);
      const __m128i high = _mm_madd_epi16(Load(rows[c] + 2 * i + 8), ones);
      Store(out[c] + i, _mm_packs_epi32(low, high));
    }
  }
}

void WeighRow(ColourRow row, int32_t count, const SampleWeights &w, uint8_t *out) {
  // The weights of B and G as pairs for madd, R's beside a zero.
  const __m128i bg = _mm_set_epi16(w.g, w.b, w.g, w.b, w.g, w.b, w.g, w.b);
  // Pairing R with zero makes madd give r times w.r alone.
  const __m128i r0 = _mm_set_epi16(0, w.r, 0, w.r, 0, w.r, 0, w.r);
  const __m128i bias = _mm_set1_epi32(w.bias);
  // _mm_sra_epi32 takes its count from the low 64 bits of a vector.
  const __m128i shift = _mm_cvtsi32_si128(w.shift);
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m128i b = Load(row.b + x), g = Load(row.g + x), r = Load(row.r + x);
    // low covers pixels x to x + 3 and high covers x + 4 to x + 7.
    __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(b, g), bg),
                                _mm_madd_epi16(_mm_unpacklo_epi16(r, zero), r0));
    __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(b, g), bg),
                                 _mm_madd_epi16(_mm_unpackhi_epi16(r, zero), r0));
    // The arithmetic shift floors negative sums, as WeighSample's >> does on its int32 sum.
    low = _mm_sra_epi32(_mm_add_epi32(low, bias), shift);
    high = _mm_sra_epi32(_mm_add_epi32(high, bias), shift);
    // Both packs saturate: together they are the clamp to 0..255.
    const __m128i words = _mm_packs_epi32(low, high);
    // Only 8 bytes are stored, so nothing is written past out + x + 7.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(words, words));
  }
  // The leftover samples use the scalar rule the vectors must match.
  for (; x < count; ++x) out[x] = WeighSample(w, row.b[x], row.g[x], row.r[x]);
}
