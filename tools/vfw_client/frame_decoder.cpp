#include "frame_decoder.h"

#include <cstdio>
#include <cstring>

#include "frame_formats.h"

namespace {

// What an application puts in the output format it asks for.
BITMAPINFOHEADER OutputHeader(const OutputFormat &format, int32_t width, int32_t height) {
  BITMAPINFOHEADER header = BitmapHeader(format.compression, format.bitCount, width, height);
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
    *error = "the system has no decompressor for " + FourCCText(input->biCompression) +
             " (the run's codec is registered only while a run serves)";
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

// What the codec's error says, as it uses them.
const char *CodecErrorText(LONG result) {
  if (result == ICERR_BADFORMAT) return "the serving run has no such frame";
  if (result == ICERR_ERROR)
    return "no host answered (the run ended, or its host died or stopped answering)";
  return "the codec failed";
}

// The codec's own answer for `frame`, into decoder.image: the frame's token
// read from the stream, decoded by ICDecompress, whose result is the codec's.
const uint8_t *CodecFrame(VideoSource &source, FrameDecoder &decoder, int32_t frame,
                          std::string *error) {
  char text[160];
  LONG bytes = 0;
  AVIStreamRead(source.stream, frame, 1, nullptr, 0, &bytes, nullptr);
  decoder.chunk.assign(size_t(bytes > 4 ? bytes : 4), 0);
  LONG samples = 0;
  if (AVIStreamRead(source.stream, frame, 1, decoder.chunk.data(), LONG(decoder.chunk.size()),
                    &bytes, &samples) != AVIERR_OK) {
    *error = "AVIStreamRead could not read its token";
    return nullptr;
  }
  BITMAPINFOHEADER input = *source.header();
  input.biSizeImage = DWORD(bytes);
  const DWORD result = ICDecompress(decoder.codec, 0, &input, decoder.chunk.data(), &decoder.output,
                                    decoder.image.data());
  if (result != ICERR_OK) {
    std::snprintf(text, sizeof text, "%s (ICDecompress: %ld)", CodecErrorText(LONG(result)),
                  long(LONG(result)));
    *error = text;
    return nullptr;
  }
  return decoder.image.data();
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
  if (!OpenCodec(source, decoder, error)) return false;
  if (path == DecodePath::IcDecompress) return true;
  decoder->getFrame = AVIStreamGetFrameOpen(source.stream, &decoder->output);
  if (!decoder->getFrame) {
    *error = "AVIStreamGetFrameOpen found no decompressor for " + FourCCText(input.biCompression) +
             " to " + format.name;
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
      *error = "AVIStreamGetFrame gave nothing";
      return nullptr;
    }
    if (packed->biCompression != decoder.output.biCompression ||
        packed->biBitCount != decoder.output.biBitCount ||
        packed->biWidth != decoder.output.biWidth || packed->biHeight != decoder.output.biHeight) {
      std::snprintf(text, sizeof text, "it came as %ldx%ld, %s, %u bits", long(packed->biWidth),
                    long(packed->biHeight), FourCCText(packed->biCompression).c_str(),
                    unsigned(packed->biBitCount));
      *error = text;
      return nullptr;
    }
    // A packed bitmap: header, colour table (none unless declared), bits.
    const uint8_t *image = reinterpret_cast<const uint8_t *>(packed) + packed->biSize +
                           packed->biClrUsed * sizeof(RGBQUAD);
    // AVIStreamGetFrame hands its buffer out whatever the codec answered (the
    // codec writes black for a frame it could not get, and black is also a
    // picture), and the codec instance it drives is out of reach. So the
    // frame is asked once more of a codec of our own, whose ICDecompress
    // returns the codec's verdict: the frame counts only when that succeeds
    // and both images agree.
    const uint8_t *witness = CodecFrame(source, decoder, frame, error);
    if (!witness) return nullptr;
    if (std::memcmp(witness, image, decoder.image.size()) != 0) {
      *error = "AVIStreamGetFrame's image differs from the codec's";
      return nullptr;
    }
    return image;
  }

  return CodecFrame(source, decoder, frame, error);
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
