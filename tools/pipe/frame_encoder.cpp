/*
 * Builds one FrameEncoder per run from the options and the video's size and rate. Each host frame
 * is then converted into the chosen pipe format, and Y4M frames get their frame header first.
 * EncodeInto fits this into a FrameSink, so a frame is converted where the exchange hands it over.
 */
#include "frame_encoder.h"

#include <cstring>

#include "y4m_header.h"

namespace {

FormatId PipeFormat(const PipeOptions &options) {
  switch (options.video) {
    case VideoOut::kRawBgr24:
      return FormatId::kPipeBgr24;
    case VideoOut::kRawRgb24:
      return FormatId::kPipeRgb24;
    case VideoOut::kRawNv12:
      return FormatId::kPipeNv12;
    case VideoOut::kRawYuv420p:
      return FormatId::kPipeYuv420p;
    case VideoOut::kY4m:
      break;
  }
  // Y4M carries planar YUV, and the chroma option picks its subsampling. Anything other than 4:4:4
  // or 4:2:2 falls to 4:2:0.
  return options.chroma == Chroma::k444   ? FormatId::kPipeYuv444p
         : options.chroma == Chroma::k422 ? FormatId::kPipeYuv422p
                                          : FormatId::kPipeYuv420p;
}

}  // namespace

FrameEncoder MakeFrameEncoder(const PipeOptions &options, int32_t width, int32_t height,
                              uint32_t rate, uint32_t scale) {
  FrameEncoder encoder;
  encoder.format = &Format(PipeFormat(options));
  encoder.rules.matrix = ChosenMatrix(options.matrix, height);
  encoder.rules.range = options.range;
  encoder.y4m = options.video == VideoOut::kY4m;
  encoder.width = width;
  encoder.height = height;
  encoder.frameBytes = FormatImageBytes(*encoder.format, width, height);
  if (encoder.y4m) {
    encoder.streamHeader =
        Y4mStreamHeader(width, height, rate, scale, options.chroma, options.range);
    // frameBytes includes the per-frame header, so a ring slot or a pipe write holds the header
    // and the planes together. The stream header is written once and is not counted here.
    encoder.frameBytes += kY4mFrameHeaderBytes;
  }
  return encoder;
}

void EncodeFrame(const FrameEncoder &encoder, const uint8_t *image, uint8_t *out) {
  if (encoder.y4m) {
    std::memcpy(out, kY4mFrameHeader, kY4mFrameHeaderBytes);
    out += kY4mFrameHeaderBytes;
  }
  ConvertFrame(*encoder.format, encoder.rules, image, encoder.width, encoder.height, out);
}

void EncodeInto(void *context, const uint8_t *image, int32_t) {
  const EncodeTarget &target = *static_cast<const EncodeTarget *>(context);
  EncodeFrame(*target.encoder, image, target.out);
}
