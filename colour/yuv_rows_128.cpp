// The conversion on SSE2's 128-bit vectors, which every build may assume.
#include "vector_sse2.h"
// The kernels are written in the operations included above.
#include "yuv_paths.h"
#include "yuv_rows.h"

void ConvertYuvRows128(const YuvLayout &layout, const YuvWeights &weights, const uint8_t *image,
                       int64_t stride, int32_t width, int32_t height, uint8_t *out) {
  ConvertYuvRows(layout, weights, image, stride, width, height, out);
}
