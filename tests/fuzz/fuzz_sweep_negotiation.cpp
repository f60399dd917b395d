// QUERY and BEGIN in the sweep: one pair of formats drawn at random, asked of
// both, each answer judged by the other and by the colour library's table.
#include <gtest/gtest.h>

#include "fourcc.h"
#include "fuzz_driver_sweep.h"
#include "fuzz_output_formats.h"

namespace {

bool IsFormatAnswer(LRESULT result) {
  return result == ICERR_OK || result == ICERR_BADFORMAT;
}

// The sizes a caller states for an output: the table's image size, one byte
// either side of it, the unpadded rows some frameworks state, or noise.
DWORD RandomStatedSize(FuzzRandom &random, const BITMAPINFOHEADER &header) {
  size_t bytes = 0;
  if (!TableImageBytes(header, &bytes)) return random.pick<DWORD>({1, 4, random.word()});
  const DWORD image = DWORD(bytes);
  const DWORD unpadded = DWORD(header.biWidth) * header.biBitCount / 8 * DWORD(header.biHeight);
  return random.pick<DWORD>({image, image - 1, image + 1, unpadded, 1, random.word()});
}

}  // namespace

void DriverSweep::negotiate() {
  bool connected;
  // The handlers read nothing of the instance, so the two may be asked of two.
  const DWORD_PTR queried = pickInstance(&connected);
  const DWORD_PTR begun = pickInstance(&connected);
  FuzzFormat in = RandomFormat(random_, kFourCCZvnr, 24, true);
  in.present = !random_.percent(8);
  FuzzFormat out = RandomOutputFormat(random_, true);
  out.present = !random_.percent(15);
  if (random_.percent(50)) {
    out.header.biWidth = in.header.biWidth;
    out.header.biHeight = in.header.biHeight;
  }
  if (random_.percent(40)) out.header.biSizeImage = RandomStatedSize(random_, out.header);
  const BITMAPINFOHEADER *input = nullptr, *output = nullptr;
  if (in.present) {
    input = reinterpret_cast<const BITMAPINFOHEADER *>(inFormat_.place(in.bytes, 0));
    WriteFormat(in, inFormat_.data());
  }
  if (out.present) {
    output = reinterpret_cast<const BITMAPINFOHEADER *>(outFormat_.place(out.bytes, 0));
    WriteFormat(out, outFormat_.data());
  }
  char inText[160], outText[160];
  DescribeFormat(in, inText, sizeof inText);
  DescribeFormat(out, outText, sizeof outText);
  describe("ICM_DECOMPRESS_QUERY and ICM_DECOMPRESS_BEGIN, input %s, output %s", inText, outText);
  const auto inBefore = Snapshot(inFormat_, in.present);
  const auto outBefore = Snapshot(outFormat_, out.present);
  const LRESULT query = send(queried, ICM_DECOMPRESS_QUERY, LPARAM(input), LPARAM(output));
  const LRESULT begin = send(begun, ICM_DECOMPRESS_BEGIN, LPARAM(input), LPARAM(output));
  if (!Unchanged(inFormat_, inBefore) || !Unchanged(outFormat_, outBefore))
    fail("a format check wrote into a format");
  if (!inFormat_.frontIntact() || !outFormat_.frontIntact())
    fail("a write landed in front of a format");
  if (!IsFormatAnswer(query) || !IsFormatAnswer(begin))
    fail("a format check answered other than ICERR_OK or ICERR_BADFORMAT");

  if (!out.present) {
    // BEGIN prepares a decompression into a format, so it needs one; QUERY
    // without one asks whether the input decodes to any output at all.
    if (begin == ICERR_OK) fail("BEGIN accepted no output format");
    if ((query == ICERR_OK) != someOutputAccepted(queried, in))
      fail("QUERY without output disagrees with QUERY of each output the codec offers");
    return;
  }
  if (query != begin) fail("QUERY and BEGIN answered the same formats differently");
  if (begin != ICERR_OK || out.header.biCompression == kFourCCZvnr) return;
  size_t bytes = 0;
  if (!TableImageBytes(out.header, &bytes))
    fail("BEGIN accepted an output the colour library's table does not make at its size");
  else if (out.header.biSizeImage != 0 && out.header.biSizeImage < bytes)
    fail("BEGIN accepted a stated size that cannot hold the table's image");
}

// Every offered format and the pass-through, at the input's size, each asked
// of QUERY in a fenced format of its own.
bool DriverSweep::someOutputAccepted(DWORD_PTR id, const FuzzFormat &in) {
  const BITMAPINFOHEADER *input =
      in.present ? reinterpret_cast<const BITMAPINFOHEADER *>(inFormat_.data()) : nullptr;
  std::vector<std::pair<uint32_t, WORD>> outputs = {{kFourCCZvnr, 24}};
  for (const OutputFormat *format : OfferedFormats())
    outputs.push_back({format->compression, format->bitCount});
  bool accepted = false;
  for (const auto &output : outputs) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = in.header.biWidth;
    header.biHeight = in.header.biHeight;
    header.biPlanes = 1;
    header.biCompression = output.first;
    header.biBitCount = output.second;
    const uint8_t *placed = outFormat_.placeCopy(&header, sizeof header);
    accepted =
        accepted || send(id, ICM_DECOMPRESS_QUERY, LPARAM(input), LPARAM(placed)) == ICERR_OK;
  }
  return accepted;
}
