/*
 * Keeps one constant record per output layout, indexed by FormatId, and dispatches on a record's
 * PixelLayout to size, check, convert or blacken an image. FormatAccepts is the one gate that
 * ConvertFrame and FillBlack pass before touching `out`. VfW lookups go through FindOutputFormat
 * by biCompression and biBitCount. The pipe's formats have bitCount 0 and are reached only through
 * Format.
 */
#include "output_format.h"

#include <cstring>

#include "fourcc.h"
#include "frame_image.h"
#include "rgb_rows.h"

namespace {

// Filler for the RGB records' yuv field, which this file reads only when pixels is kYuv.
constexpr YuvLayout kNoYuv = {Chroma::k444, YuvPacking::kPlanarUV};

constexpr YuvLayout Yuv(Chroma chroma, YuvPacking packing) {
  return YuvLayout{chroma, packing};
}

// In FormatId order.
const OutputFormat kFormats[] = {
    {FormatId::kRgb24, "RGB24", kBiRgb, 24, PixelLayout::kFrameImage, kNoYuv, false, false},
    {FormatId::kRgb32, "RGB32", kBiRgb, 32, PixelLayout::kRgb32, kNoYuv, false, false},
    {FormatId::kYuy2, "YUY2", MakeFourCC('Y', 'U', 'Y', '2'), 16, PixelLayout::kYuv,
     Yuv(Chroma::k422, YuvPacking::kPackedYuyv), true, false},
    {FormatId::kUyvy, "UYVY", MakeFourCC('U', 'Y', 'V', 'Y'), 16, PixelLayout::kYuv,
     Yuv(Chroma::k422, YuvPacking::kPackedUyvy), true, false},
    {FormatId::kYv12, "YV12", MakeFourCC('Y', 'V', '1', '2'), 12, PixelLayout::kYuv,
     Yuv(Chroma::k420, YuvPacking::kPlanarVU), true, true},
    {FormatId::kI420, "I420", MakeFourCC('I', '4', '2', '0'), 12, PixelLayout::kYuv,
     Yuv(Chroma::k420, YuvPacking::kPlanarUV), true, true},
    {FormatId::kIyuv, "IYUV", MakeFourCC('I', 'Y', 'U', 'V'), 12, PixelLayout::kYuv,
     Yuv(Chroma::k420, YuvPacking::kPlanarUV), true, true},
    {FormatId::kNv12, "NV12", MakeFourCC('N', 'V', '1', '2'), 12, PixelLayout::kYuv,
     Yuv(Chroma::k420, YuvPacking::kSemiPlanarUV), true, true},
    {FormatId::kYv16, "YV16", MakeFourCC('Y', 'V', '1', '6'), 16, PixelLayout::kYuv,
     Yuv(Chroma::k422, YuvPacking::kPlanarVU), true, false},
    {FormatId::kYv24, "YV24", MakeFourCC('Y', 'V', '2', '4'), 24, PixelLayout::kYuv,
     Yuv(Chroma::k444, YuvPacking::kPlanarVU), false, false},
    {FormatId::kPipeYuv420p, "yuv420p", kBiRgb, 0, PixelLayout::kYuv,
     Yuv(Chroma::k420, YuvPacking::kPlanarUV), false, false},
    {FormatId::kPipeYuv422p, "yuv422p", kBiRgb, 0, PixelLayout::kYuv,
     Yuv(Chroma::k422, YuvPacking::kPlanarUV), false, false},
    {FormatId::kPipeYuv444p, "yuv444p", kBiRgb, 0, PixelLayout::kYuv,
     Yuv(Chroma::k444, YuvPacking::kPlanarUV), false, false},
    {FormatId::kPipeNv12, "nv12", kBiRgb, 0, PixelLayout::kYuv,
     Yuv(Chroma::k420, YuvPacking::kSemiPlanarUV), false, false},
    {FormatId::kPipeBgr24, "bgr24", kBiRgb, 0, PixelLayout::kTopDownBgr24, kNoYuv, false, false},
    {FormatId::kPipeRgb24, "rgb24", kBiRgb, 0, PixelLayout::kTopDownRgb24, kNoYuv, false, false},
};
// Format indexes this array by the enum's value, so a record out of order would hand back another
// format's layout; the assert checks only the count, and the order rests on the listing.
static_assert(sizeof kFormats / sizeof kFormats[0] == size_t(FormatId::kCount),
              "one record per format, in FormatId order");

}  // namespace

// There is no range check here: id must be below kCount.
const OutputFormat &Format(FormatId id) {
  return kFormats[size_t(id)];
}

// Returns the first match in table order. The pipe records are skipped by their zero bitCount even
// though their compression is kBiRgb, so BI_RGB with 24 bits finds only kRgb24.
const OutputFormat *FindOutputFormat(uint32_t compression, uint16_t bitCount) {
  for (const OutputFormat &format : kFormats)
    if (format.bitCount != 0 && format.compression == compression && format.bitCount == bitCount)
      return &format;
  return nullptr;
}

int64_t FormatImageBytes(const OutputFormat &format, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  const int64_t pixels = int64_t(width) * height;
  switch (format.pixels) {
    case PixelLayout::kFrameImage:
      return UnwrappedFrameImageSize(width, height);
    case PixelLayout::kRgb32:
      // For example, 3 x 2 pixels give 24 bytes here and 18 for the top-down layouts, which carry
      // no row padding.
      return 4 * pixels;
    case PixelLayout::kTopDownBgr24:
    case PixelLayout::kTopDownRgb24:
      return 3 * pixels;
    case PixelLayout::kYuv:
      return YuvImageBytes(width, height, format.yuv.chroma);
  }
  // Reached only for a value outside the enum.
  return 0;
}

bool FormatAccepts(const OutputFormat &format, int32_t width, int32_t height) {
  int32_t imageBytes;
  // The frame image's own size must pass FrameImageSizeChecked too, whatever the output format.
  if (width < 1 || height < 1 || !FrameImageSizeChecked(width, height, &imageBytes)) return false;
  // A frame 3 pixels wide is refused by YUY2 and the 4:2:0 VfW formats but taken by YV24 or the
  // pipe's yuv420p.
  if ((format.evenWidth && width % 2) || (format.evenHeight && height % 2)) return false;
  // Counted in 64 bits, so an output larger than INT32_MAX bytes is refused rather than wrapped,
  // even when the frame image itself fit.
  return FormatImageBytes(format, width, height) <= INT32_MAX;
}

bool ConvertFrame(const OutputFormat &format, const ColourRules &rules, const uint8_t *image,
                  int32_t width, int32_t height, uint8_t *out) {
  // Checked before any write, so a refused size leaves `out` untouched and the conversions below
  // get even sizes wherever the format needs them.
  if (!FormatAccepts(format, width, height)) return false;
  switch (format.pixels) {
    case PixelLayout::kFrameImage:
      CopyFrameImage(image, width, height, out);
      break;
    case PixelLayout::kRgb32:
      ConvertToRgb32(image, width, height, out);
      break;
    case PixelLayout::kTopDownBgr24:
      ConvertToTopDown(image, width, height, RawOrder::kBgr, out);
      break;
    case PixelLayout::kTopDownRgb24:
      ConvertToTopDown(image, width, height, RawOrder::kRgb, out);
      break;
    case PixelLayout::kYuv:
      // Only this path uses the rules; the RGB layouts ignore them.
      ConvertToYuv(format.yuv, rules, image, width, height, out);
      break;
  }
  return true;
}

bool FillBlack(const OutputFormat &format, const ColourRules &rules, int32_t width, int32_t height,
               uint8_t *out) {
  if (!FormatAccepts(format, width, height)) return false;
  if (format.pixels == PixelLayout::kYuv)
    FillYuvBlack(format.yuv, rules, width, height, out);
  else
    std::memset(out, 0, size_t(FormatImageBytes(format, width, height)));
  return true;
}
