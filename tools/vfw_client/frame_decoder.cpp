#include "frame_decoder.h"

#include <cstdio>

#include "bmp_file.h"

namespace {

// What an application puts in the output format it asks for.
BITMAPINFOHEADER OutputHeader(const OutputFormat &format, int32_t width, int32_t height) {
  BITMAPINFOHEADER header = FrameImageHeader(width, height);
  header.biCompression = format.compression;
  header.biBitCount = format.bitCount;
  header.biSizeImage = DWORD(FormatImageBytes(format, width, height));
  return header;
}

bool OpenCodec(VideoSource &source, FrameDecoder *decoder, std::string *error) {
  // As an application that picks the decompressor itself: by the stream's
  // handler, falling back to the format's compression.
  BITMAPINFOHEADER *input = source.header();
  decoder->codec = ICOpen(ICTYPE_VIDEO, source.info.fccHandler, ICMODE_DECOMPRESS);
  if (!decoder->codec)
    decoder->codec = ICLocate(ICTYPE_VIDEO, 0, input, &decoder->output, ICMODE_DECOMPRESS);
  if (!decoder->codec) {
    *error = "no decompressor for " + FourCCText(input->biCompression) + " (is the host serving?)";
    return false;
  }
  if (ICDecompressQuery(decoder->codec, input, &decoder->output) != ICERR_OK ||
      ICDecompressBegin(decoder->codec, input, &decoder->output) != ICERR_OK) {
    *error = std::string("the decompressor refuses ") + decoder->format->name + " output";
    return false;
  }
  decoder->image.assign(size_t(decoder->output.biSizeImage), 0);
  return true;
}

}  // namespace

bool OpenFrameDecoder(VideoSource &source, DecodePath path, const OutputFormat &format,
                      FrameDecoder *decoder, std::string *error) {
  const BITMAPINFOHEADER &input = *source.header();
  decoder->path = path;
  decoder->format = &format;
  if (!FormatAccepts(format, input.biWidth, input.biHeight)) {
    *error = std::string(format.name) + " cannot hold a frame of " + std::to_string(input.biWidth) +
             "x" + std::to_string(input.biHeight);
    return false;
  }
  decoder->output = OutputHeader(format, input.biWidth, input.biHeight);
  if (path == DecodePath::IcDecompress) return OpenCodec(source, decoder, error);
  decoder->getFrame = AVIStreamGetFrameOpen(source.stream, &decoder->output);
  if (!decoder->getFrame) {
    *error = "AVIStreamGetFrameOpen found no decompressor for " + FourCCText(input.biCompression) +
             " to " + format.name + " (is the host serving?)";
    return false;
  }
  return true;
}

const uint8_t *DecodeFrame(VideoSource &source, FrameDecoder &decoder, int32_t frame,
                           std::string *error) {
  char text[160];
  if (decoder.path == DecodePath::GetFrame) {
    const auto *packed =
        static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(decoder.getFrame, frame));
    if (!packed) {
      std::snprintf(text, sizeof text, "AVIStreamGetFrame gave nothing for frame %ld", long(frame));
      *error = text;
      return nullptr;
    }
    if (packed->biCompression != decoder.output.biCompression ||
        packed->biBitCount != decoder.output.biBitCount ||
        packed->biWidth != decoder.output.biWidth || packed->biHeight != decoder.output.biHeight) {
      std::snprintf(text, sizeof text, "frame %ld came as %ldx%ld, %s, %u bits", long(frame),
                    long(packed->biWidth), long(packed->biHeight),
                    FourCCText(packed->biCompression).c_str(), unsigned(packed->biBitCount));
      *error = text;
      return nullptr;
    }
    // A packed bitmap: header, colour table (none unless declared), bits.
    return reinterpret_cast<const uint8_t *>(packed) + packed->biSize +
           packed->biClrUsed * sizeof(RGBQUAD);
  }

  LONG bytes = 0;
  AVIStreamRead(source.stream, frame, 1, nullptr, 0, &bytes, nullptr);
  decoder.chunk.assign(size_t(bytes > 4 ? bytes : 4), 0);
  LONG samples = 0;
  if (AVIStreamRead(source.stream, frame, 1, decoder.chunk.data(), LONG(decoder.chunk.size()),
                    &bytes, &samples) != AVIERR_OK) {
    std::snprintf(text, sizeof text, "AVIStreamRead failed for frame %ld", long(frame));
    *error = text;
    return nullptr;
  }
  BITMAPINFOHEADER input = *source.header();
  input.biSizeImage = DWORD(bytes);
  const DWORD result = ICDecompress(decoder.codec, 0, &input, decoder.chunk.data(), &decoder.output,
                                    decoder.image.data());
  if (result != ICERR_OK) {
    std::snprintf(text, sizeof text, "ICDecompress failed for frame %ld (%ld)", long(frame),
                  long(LONG(result)));
    *error = text;
    return nullptr;
  }
  return decoder.image.data();
}

void CloseFrameDecoder(FrameDecoder *decoder) {
  if (decoder->getFrame) AVIStreamGetFrameClose(decoder->getFrame);
  if (decoder->codec) {
    ICDecompressEnd(decoder->codec);
    ICClose(decoder->codec);
  }
  decoder->getFrame = nullptr;
  decoder->codec = nullptr;
}
