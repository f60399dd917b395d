#include "rgb_rows.h"

#include <emmintrin.h>

#include <cstring>

#include "frame_image.h"

namespace {

// Five pixels per step: the 16 bytes loaded hold pixels 0 to 4 and the first
// byte of pixel 5. Each byte of a pixel moves by -2, 0 or +2, so two byte
// shifts and three masks swap red and blue; the sixteenth byte comes out
// wrong and is overwritten by the next step, which starts there.
void SwapRedBlue(const uint8_t *in, int32_t width, uint8_t *out) {
  const __m128i keep = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
  const __m128i fromRight = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
  const __m128i fromLeft = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
  int32_t x = 0;
  // Six pixels must remain, so that the 16-byte load and store stay in the row.
  for (; x + 6 <= width; x += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * x));
    const __m128i swapped = _mm_or_si128(
        _mm_and_si128(v, keep), _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), fromRight),
                                             _mm_and_si128(_mm_slli_si128(v, 2), fromLeft)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * x), swapped);
  }
  for (; x < width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

// Four pixels per step: pixel k of the 12 bytes loaded moves k bytes up into
// its own 32-bit lane, whose top byte the masks clear.
void WidenRow(const uint8_t *in, int32_t width, uint8_t *out) {
  const __m128i lane0 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0),
                lane1 = _mm_setr_epi32(0, 0xFFFFFF, 0, 0);
  const __m128i lane2 = _mm_setr_epi32(0, 0, 0xFFFFFF, 0),
                lane3 = _mm_setr_epi32(0, 0, 0, 0xFFFFFF);
  int32_t x = 0;
  // The load takes 16 bytes for 12: six pixels must remain to keep it in the row.
  for (; x + 6 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * x));
    const __m128i low =
        _mm_or_si128(_mm_and_si128(v, lane0), _mm_and_si128(_mm_slli_si128(v, 1), lane1));
    const __m128i high = _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), lane2),
                                      _mm_and_si128(_mm_slli_si128(v, 3), lane3));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x), _mm_or_si128(low, high));
  }
  for (; x < width; ++x) {
    std::memcpy(out + 4 * x, in + 3 * x, 3);
    out[4 * x + 3] = 0;
  }
}

}  // namespace

void CopyFrameImage(const uint8_t *image, int32_t width, int32_t height, uint8_t *out) {
  std::memcpy(out, image, size_t(FrameImageSize(width, height)));
}

void ConvertToRgb32(const uint8_t *image, int32_t width, int32_t height, uint8_t *out) {
  const int64_t stride = FrameRowSize(width);
  for (int32_t y = 0; y < height; ++y)
    WidenRow(image + stride * y, width, out + 4 * int64_t(width) * y);
}

void ConvertToTopDown(const uint8_t *image, int32_t width, int32_t height, RawOrder order,
                      uint8_t *out) {
  const int64_t stride = FrameRowSize(width);
  const size_t rowBytes = size_t(width) * 3;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *row = image + stride * (height - 1 - y);
    uint8_t *target = out + int64_t(rowBytes) * y;
    if (order == RawOrder::kBgr)
      std::memcpy(target, row, rowBytes);
    else
      SwapRedBlue(row, width, target);
  }
}
