/*
 * Draws on the colour library's format table. OfferedFormats keeps the entries with a non-zero bit
 * count. RandomOutputFormat picks one of them and sometimes bends its compression or bit count
 * before RandomFormat builds the header. The remaining functions work out what an accepted output
 * should hold: the table's image size, the served frame converted, or black. Each returns empty or
 * false when the table refuses the header.
 */
#include "fuzz_output_formats.h"

#include "colour_settings.h"
#include "fourcc.h"

const std::vector<const OutputFormat *> &OfferedFormats() {
  // Built once on first use and kept for the process; it holds pointers into the table, not
  // copies.
  static const std::vector<const OutputFormat *> formats = [] {
    std::vector<const OutputFormat *> offered;
    for (size_t id = 0; id < size_t(FormatId::kCount); ++id) {
      const OutputFormat &format = Format(FormatId(id));
      // A bit count of 0 keeps an entry out of the offered list.
      if (format.bitCount != 0) offered.push_back(&format);
    }
    return offered;
  }();
  return formats;
}

FuzzFormat RandomOutputFormat(FuzzRandom &random, bool allowTruncated) {
  const auto &offered = OfferedFormats();
  const OutputFormat &some = *offered[random.below(uint32_t(offered.size()))];
  uint32_t compression = some.compression;
  WORD bitCount = some.bitCount;
  // Rolls 0 to 14 (15%) give ZVNR at 24 bits, 15 to 21 mix bit counts, 22 to 26 use lower case, 27
  // to 34 use a foreign compression, and the remaining 65% keep the offered format. Lower case for
  // BI_RGB, which is zero, uses ZVNR's letters instead.
  const uint32_t roll = random.below(100);
  if (roll < 15) {
    compression = kFourCCZvnr;
    bitCount = 24;
  } else if (roll < 22) {
    // The offered compression at a bit count of another offered format.
    bitCount = offered[random.below(uint32_t(offered.size()))]->bitCount;
  } else if (roll < 27) {
    // The same letters in lower case, as some applications write a FOURCC.
    compression =
        some.compression == kBiRgb ? kFourCCZvnr | 0x20202020u : some.compression | 0x20202020u;
  } else if (roll < 35) {
    // random.word() is drawn each time this branch runs, even when another entry is picked, so it
    // still advances the seeded sequence.
    compression = random.pick<uint32_t>(
        {BI_BITFIELDS, BI_RLE8, BI_RLE4, BI_JPEG, BI_PNG, MakeFourCC('Y', 'V', 'Y', 'U'),
         MakeFourCC('Y', '4', '1', 'P'), MakeFourCC('N', 'V', '2', '1'), random.word()});
  }
  return RandomFormat(random, compression, bitCount, allowTruncated);
}

const OutputFormat *OfferedFormatOf(const BITMAPINFOHEADER &header) {
  return FindOutputFormat(header.biCompression, header.biBitCount);
}

bool TableImageBytes(const BITMAPINFOHEADER &header, size_t *bytes) {
  const OutputFormat *format = OfferedFormatOf(header);
  // The header needs both a table entry and that entry's acceptance of its width and height before
  // any size is given.
  if (!format || !FormatAccepts(*format, header.biWidth, header.biHeight)) return false;
  const int64_t image = FormatImageBytes(*format, header.biWidth, header.biHeight);
  // A size of zero or less, or one that does not fit size_t, counts as a refusal.
  if (image <= 0 || uint64_t(image) > SIZE_MAX) return false;
  *bytes = size_t(image);
  return true;
}

std::vector<uint8_t> FrameInFormat(const BITMAPINFOHEADER &header, const TestProject &project,
                                   int32_t frame) {
  const OutputFormat *format = OfferedFormatOf(header);
  size_t bytes;
  // A frame exists only at the project's own width and height; other sizes the table accepts still
  // return empty.
  if (!format || !TableImageBytes(header, &bytes) || header.biWidth != project.width ||
      header.biHeight != project.height)
    return {};
  // Renders the frame at the project size, then converts it into the header's format, using rules
  // read with the header's height, sign included.
  std::vector<uint8_t> image(size_t(TestFrameBytes(project)));
  RenderTestFrame(project, frame, image.data());
  std::vector<uint8_t> converted(bytes);
  if (!ConvertFrame(*format, RulesFromEnvironment(header.biHeight), image.data(), header.biWidth,
                    header.biHeight, converted.data()))
    return {};
  return converted;
}

std::vector<uint8_t> BlackInFormat(const BITMAPINFOHEADER &header) {
  const OutputFormat *format = OfferedFormatOf(header);
  size_t bytes;
  if (!format || !TableImageBytes(header, &bytes)) return {};
  std::vector<uint8_t> black(bytes);
  if (!FillBlack(*format, RulesFromEnvironment(header.biHeight), header.biWidth, header.biHeight,
                 black.data()))
    return {};
  return black;
}
