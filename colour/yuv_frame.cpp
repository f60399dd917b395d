/*
 * Sizes, converts and blackens Y'CbCr images. ConvertToYuv turns the rules into weights and hands
 * the rows to the 128- or 256-bit path that ConversionVectors chooses. FillYuvBlack writes exactly
 * the byte count that YuvImageBytes gives.
 */
#include "yuv_frame.h"

#include <cstring>

#include "frame_image.h"
#include "vector_choice.h"
#include "yuv_paths.h"

int64_t YuvImageBytes(int32_t width, int32_t height, Chroma chroma) {
  return int64_t(width) * height +
         2 * int64_t(ChromaWidth(width, chroma)) * ChromaHeight(height, chroma);
}

void ConvertToYuv(const YuvLayout &layout, const ColourRules &rules, const uint8_t *image,
                  int32_t width, int32_t height, uint8_t *out) {
  const YuvWeights w = WeightsFor(rules);
  const int64_t stride = FrameRowSize(width);
  if (ConversionVectors() == VectorWidth::k256)
    ConvertYuvRows256(layout, w, image, stride, width, height, out);
  else
    ConvertYuvRows128(layout, w, image, stride, width, height, out);
}

void FillYuvBlack(const YuvLayout &layout, const ColourRules &rules, int32_t width, int32_t height,
                  uint8_t *out) {
  const uint8_t black = rules.range == SampleRange::kLimited ? 16 : 0;
  const int64_t bytes = YuvImageBytes(width, height, layout.chroma);
  if (layout.packing == YuvPacking::kPackedYuyv || layout.packing == YuvPacking::kPackedUyvy) {
    const bool lumaFirst = layout.packing == YuvPacking::kPackedYuyv;
    // Byte i is luma when its parity matches the packing: YUY2 gives 16, 128, 16, 128 in limited
    // range, and UYVY gives 128, 16, 128, 16.
    for (int64_t i = 0; i < bytes; ++i) out[i] = (i % 2 == 0) == lumaFirst ? black : 128;
    return;
  }
  const int64_t luma = int64_t(width) * height;
  std::memset(out, black, size_t(luma));
  // Every chroma byte is 128, so the planar, reversed-planar and semi-planar layouts all share
  // this one fill after the luma plane.
  std::memset(out + luma, 128, size_t(bytes - luma));
}
