#include "raw_convert.h"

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

}  // namespace

void ConvertToRaw(const uint8_t *image, int32_t width, int32_t height, RawOrder order,
                  uint8_t *out) {
  const int32_t stride = FrameImageSize(width, 1);
  const size_t rowBytes = size_t(width) * 3;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *row = image + int64_t(stride) * (height - 1 - y);
    uint8_t *target = out + int64_t(rowBytes) * y;
    if (order == RawOrder::kBgr)
      std::memcpy(target, row, rowBytes);
    else
      SwapRedBlue(row, width, target);
  }
}
