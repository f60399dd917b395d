#pragma once
// Decoding video frames through the system's decompressor, in one of the two
// ways applications do it.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output_format.h"
#include "video_source.h"

enum class DecodePath {
  // AVIStreamGetFrameOpen/AVIStreamGetFrame: AVIFile finds the decompressor.
  // Each frame is confirmed by ICDecompress of the same frame on a codec of
  // our own (see DecodeFrame).
  GetFrame,
  IcDecompress,  // ICOpen by the stream's handler, then ICDecompress on each chunk
};

struct FrameDecoder {
  DecodePath path = DecodePath::GetFrame;
  const OutputFormat *format = nullptr;
  PGETFRAME getFrame = nullptr;
  HIC codec = nullptr;           // IcDecompress: the decoder; GetFrame: the witness
  BITMAPINFOHEADER output = {};  // `format` at the stream's size
  std::vector<uint8_t> chunk;    // IcDecompress: the compressed frame read from the stream
  std::vector<uint8_t> image;    // the frame ICDecompress decoded
};

// Asks for output in `format` (a VfW format of the colour library) at the
// stream's size. False with a message when the system finds no decompressor
// that accepts it.
bool OpenFrameDecoder(VideoSource &source, DecodePath path, const OutputFormat &format,
                      FrameDecoder *decoder, std::string *error);

// The decoded image of `frame` (FormatImageBytes of the decoder's format, laid
// out as the format defines), valid until the next call; null with the reason
// when the codec did not deliver it.
const uint8_t *DecodeFrame(VideoSource &source, FrameDecoder &decoder, int32_t frame,
                           std::string *error);

void CloseFrameDecoder(FrameDecoder *decoder);
