/*
 * Supplies the sweep's random values from one seeded engine. Every draw, including those whose
 * values are discarded, moves the sequence, so a seed replays a run. edgy and scalar draw integers
 * for sizes and parameters. RandomFormat builds a header and decides how many of its bytes the
 * caller provides. WriteFormat lays those bytes out, and DescribeFormat prints one header for case
 * lines.
 */
#include "fuzz_random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fourcc.h"

int32_t FuzzRandom::edgy() {
  // There are six outcomes, and the default takes two of them, so a third of the draws are raw
  // words. The others give 0 to 16, -1 to -5, a listed edge value, or 0 to 4095.
  switch (below(6)) {
    case 0:
      return int32_t(below(17));
    case 1:
      return -int32_t(below(5)) - 1;
    case 2:
      return pick<int32_t>({INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 0x40000000,
                            0x20000000, 0x10000, 0xFFFF, 46341, 0x2AAAAAAB, -0x2AAAAAAB});
    case 3:
      return int32_t(below(4096));
    default:
      return int32_t(word());
  }
}

LPARAM FuzzRandom::scalar() {
  // The last case joins two words into 64 bits; where LPARAM is 32 bits wide, the cast keeps only
  // the low word.
  switch (below(5)) {
    case 0:
      return 0;
    case 1:
      return LPARAM(below(64));
    case 2:
      return LPARAM(-1);
    case 3:
      return LPARAM(int32_t(word()));
    default:
      return LPARAM((uint64_t(word()) << 32) | word());
  }
}

uint32_t FuzzSeed() {
  const char *text = std::getenv("ZELVANOOR_FUZZ_SEED");
  // Base 0 accepts decimal, 0x-prefixed hex or 0-prefixed octal; text that does not parse yields
  // seed 0, and an empty variable falls back to the default.
  if (text && *text) return uint32_t(std::strtoul(text, nullptr, 0));
  return 0x5EED2A11u;
}

FuzzFormat RandomFormat(FuzzRandom &random, uint32_t compression, WORD bitCount,
                        bool allowTruncated) {
  FuzzFormat format;
  BITMAPINFOHEADER &h = format.header;
  h.biSize = sizeof h;
  h.biPlanes = 1;
  h.biBitCount = bitCount;
  h.biCompression = compression;
  // Half the headers use the region's 6 x 4, the rest 1 to 16 in each dimension.
  if (random.percent(50)) {
    h.biWidth = kRegionWidth;
    h.biHeight = kRegionHeight;
  } else {
    h.biWidth = int32_t(random.below(16)) + 1;
    h.biHeight = int32_t(random.below(16)) + 1;
  }
  if (random.percent(25)) {  // absurd dimensions: negative, zero, overflowing
    switch (random.below(4)) {
      case 0:
        h.biWidth = random.edgy();
        break;
      case 1:
        h.biHeight = random.edgy();
        break;
      case 2:
        // A negative height names a top-down bitmap in BITMAPINFOHEADER's convention, so this
        // keeps the size and flips the orientation.
        h.biHeight = -h.biHeight;
        break;
      default:
        h.biWidth = random.edgy();
        h.biHeight = random.edgy();
    }
  }
  if (random.percent(15))
    h.biBitCount = random.pick<WORD>({0, 1, 4, 8, 12, 15, 16, 23, 24, 25, 32, 48, 0xFFFF});
  if (random.percent(15))
    h.biCompression = random.pick<uint32_t>({BI_RGB, kFourCCZvnr, MakeFourCC('z', 'v', 'n', 'r'),
                                             BI_BITFIELDS, BI_RLE8, random.word()});
  if (random.percent(5)) h.biPlanes = WORD(random.word());
  if (random.percent(5)) h.biSize = random.word();
  // The header is cut to 24 bytes only when the caller allows it; otherwise 5% of headers grow by
  // 4 x 0 to 256 bytes, from 40 up to 1064.
  if (allowTruncated && random.percent(10))
    format.bytes = 24;
  else if (random.percent(5))
    format.bytes = sizeof h + 4 * random.below(257);  // colour table or a later version
  return format;
}

void WriteFormat(const FuzzFormat &format, uint8_t *destination) {
  // Copies min(bytes, 40) header bytes and fills any extra bytes with 0x3C; 24 bytes stop right
  // after biSizeImage.
  const size_t header = format.bytes < sizeof format.header ? format.bytes : sizeof format.header;
  std::memcpy(destination, &format.header, header);
  if (format.bytes > header) std::memset(destination + header, 0x3C, format.bytes - header);
}

void DescribeFormat(const FuzzFormat &format, char *text, size_t size) {
  if (!format.present) {
    std::snprintf(text, size, "null");
    return;
  }
  const BITMAPINFOHEADER &h = format.header;
  std::snprintf(text, size, "{%ld x %ld, %u bits, compression 0x%08lX, biSizeImage %lu, %u bytes}",
                long(h.biWidth), long(h.biHeight), unsigned(h.biBitCount),
                static_cast<unsigned long>(h.biCompression),
                static_cast<unsigned long>(h.biSizeImage), unsigned(format.bytes));
}
