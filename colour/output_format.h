#pragma once
// Every image layout the product writes from the host's frame, one record
// each: what a VfW application names it by (biCompression, biBitCount), the
// sizes it accepts, its bytes for a size, and its conversion and black.
//
// The conversions read the frame once and write the output once, allocate
// nothing and touch no byte outside FormatImageBytes, so they can run on the
// image where it lies in shared memory, straight into the caller's buffer.
#include <cstddef>
#include <cstdint>

#include "colour_rules.h"
#include "yuv_frame.h"

// biCompression of uncompressed RGB.
constexpr uint32_t kBiRgb = 0;

enum class PixelLayout {
  kFrameImage,    // 24-bit B, G, R, bottom-up, rows padded to 4 bytes: the host's own
  kRgb32,         // B, G, R, 0, bottom-up
  kTopDownBgr24,  // B, G, R, top-down, unpadded
  kTopDownRgb24,  // R, G, B, top-down, unpadded
  kYuv,           // see `yuv`
};

enum class FormatId {
  kRgb24,
  kRgb32,
  kYuy2,
  kUyvy,
  kYv12,
  kI420,
  kIyuv,
  kNv12,
  kYv16,
  kYv24,
  // The pipe's own, which VfW never sees; odd sizes allowed.
  kPipeYuv420p,
  kPipeYuv422p,
  kPipeYuv444p,
  kPipeNv12,
  kPipeBgr24,
  kPipeRgb24,
  kCount
};

struct OutputFormat {
  FormatId id;
  const char *name;      // the FOURCC's letters, or the rawvideo pixel format's name
  uint32_t compression;  // biCompression: kBiRgb or a FOURCC
  uint16_t bitCount;     // biBitCount; 0: not a VfW format
  PixelLayout pixels;
  YuvLayout yuv;  // when pixels is kYuv
  bool evenWidth, evenHeight;
};

const OutputFormat &Format(FormatId id);

// The VfW format of a BITMAPINFOHEADER's biCompression and biBitCount, or null.
const OutputFormat *FindOutputFormat(uint32_t compression, uint16_t bitCount);

// Whether the format can hold a width x height image: both at least 1, even
// where the format needs it, and both the frame image and the output within
// what a signed 32-bit size can count.
bool FormatAccepts(const OutputFormat &format, int32_t width, int32_t height);

// The output's exact bytes (0 for a size of no image).
int64_t FormatImageBytes(const OutputFormat &format, int32_t width, int32_t height);

// Converts the host's frame image of width x height into FormatImageBytes
// bytes at `out`. Writes nothing and returns false when the format does not
// accept the size.
bool ConvertFrame(const OutputFormat &format, const ColourRules &rules, const uint8_t *image,
                  int32_t width, int32_t height, uint8_t *out);

// Black in the format (Y' at the range's black and chroma 128; RGB zeros),
// under the same terms.
bool FillBlack(const OutputFormat &format, const ColourRules &rules, int32_t width, int32_t height,
               uint8_t *out);
