#include "frame_encoder.h"

#include <cstring>

#include "y4m_header.h"

FrameEncoder MakeFrameEncoder(const PipeOptions &options, int32_t width, int32_t height,
                              uint32_t rate, uint32_t scale) {
  FrameEncoder encoder;
  encoder.video = options.video;
  encoder.width = width;
  encoder.height = height;
  if (options.video == VideoOut::kY4m) {
    encoder.yuv = MakeYuvConverter(width, height, ChosenMatrix(options.matrix, height),
                                   options.range, options.chroma);
    encoder.streamHeader =
        Y4mStreamHeader(width, height, rate, scale, options.chroma, options.range);
    encoder.frameBytes = kY4mFrameHeaderBytes + YuvFrameBytes(width, height, options.chroma);
  } else {
    encoder.frameBytes = 3 * int64_t(width) * height;
  }
  return encoder;
}

void EncodeFrame(FrameEncoder *encoder, const uint8_t *image, uint8_t *out) {
  switch (encoder->video) {
    case VideoOut::kY4m:
      std::memcpy(out, kY4mFrameHeader, kY4mFrameHeaderBytes);
      ConvertToYuv(&encoder->yuv, image, out + kY4mFrameHeaderBytes);
      break;
    case VideoOut::kRawBgr24:
      ConvertToRaw(image, encoder->width, encoder->height, RawOrder::kBgr, out);
      break;
    case VideoOut::kRawRgb24:
      ConvertToRaw(image, encoder->width, encoder->height, RawOrder::kRgb, out);
      break;
  }
}
