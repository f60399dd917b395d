// The conversion on AVX2's 256-bit vectors: this file alone is compiled for
// AVX2 (colour/CMakeLists.txt), and runs only where the processor has it.
#include "vector_avx2.h"
// The kernels are written in the operations included above.
#include "yuv_paths.h"
#include "yuv_rows.h"

void ConvertYuvRows256(const YuvLayout &layout, const YuvWeights &weights, const uint8_t *image,
                       int64_t stride, int32_t width, int32_t height, uint8_t *out) {
  ConvertYuvRows(layout, weights, image, stride, width, height, out);
}
