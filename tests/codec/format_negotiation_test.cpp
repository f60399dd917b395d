// The three format messages side by side on the same pairs of formats.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_fixture.h"

namespace {

// A lower-case spelling of the handler code; the table expects it refused as input and as output,
// so codes are matched exactly.
constexpr uint32_t kLowerZvnr = MakeFourCC('z', 'v', 'n', 'r');
// Compared only against the table, never against a result; such rows check ICERR_OK and the
// proposal built from the input's size.
constexpr LRESULT kProposal = 0x7FFF0000;  // GET_FORMAT: ICERR_OK and the proposal written

// A format header followed by room that a later header version would use.
struct LargeFormat {
  BITMAPINFOHEADER header;
  // 40 + 84 = 124 bytes, the size of BITMAPV5HEADER.
  uint8_t extension[84];
};

struct PairCase {
  const char *name;
  const BITMAPINFOHEADER *input;  // null: no input format
  // false sends lParam2 0, and output is then unused.
  bool withOutput;
  BITMAPINFOHEADER output;
  // Expected answers for the same pair; a GET_FORMAT of 40 is the header size returned when no
  // output record is given.
  LRESULT query, getFormat, begin;
};

LargeFormat MakeLargeFormat() {
  LargeFormat large = {MakeFormat(BI_RGB, 64, 48), {}};
  large.header.biSize = sizeof large;
  std::memset(large.extension, 0xCD, sizeof large.extension);
  return large;
}

TEST(FormatNegotiation, QueryGetFormatAndBeginAgreeOnEachPair) {
  const BITMAPINFOHEADER zvnr = MakeFormat(kFourCCZvnr, 64, 48);
  const BITMAPINFOHEADER lower = MakeFormat(kLowerZvnr, 64, 48);
  const BITMAPINFOHEADER rgb = MakeFormat(BI_RGB, 64, 48);
  const BITMAPINFOHEADER none = {};
  const LRESULT OK = ICERR_OK, BAD = ICERR_BADFORMAT;
  // Only ZVNR input with a bottom-up output of equal size, in 24- or 32-bit RGB or ZVNR itself,
  // passes QUERY and BEGIN; GET_FORMAT with an output record proposes for any input given, even
  // lower-case or RGB.
  const PairCase cases[] = {
      {"null, null", nullptr, false, none, BAD, BAD, BAD},
      {"null, rgb24", nullptr, true, MakeFormat(BI_RGB, 64, 48), BAD, BAD, BAD},
      {"ZVNR, null", &zvnr, false, none, OK, 40, BAD},
      {"zvnr, null", &lower, false, none, BAD, 40, BAD},
      {"rgb, null", &rgb, false, none, BAD, 40, BAD},
      {"ZVNR, rgb24", &zvnr, true, MakeFormat(BI_RGB, 64, 48), OK, kProposal, OK},
      {"ZVNR, ZVNR 24", &zvnr, true, MakeFormat(kFourCCZvnr, 64, 48), OK, kProposal, OK},
      {"ZVNR, rgb32", &zvnr, true, MakeFormat(BI_RGB, 64, 48, 32), OK, kProposal, OK},
      {"ZVNR, rgb16", &zvnr, true, MakeFormat(BI_RGB, 64, 48, 16), BAD, kProposal, BAD},
      {"ZVNR, bitfields 24", &zvnr, true, MakeFormat(BI_BITFIELDS, 64, 48), BAD, kProposal, BAD},
      {"ZVNR, zvnr 24", &zvnr, true, MakeFormat(kLowerZvnr, 64, 48), BAD, kProposal, BAD},
      {"ZVNR, top-down", &zvnr, true, MakeFormat(BI_RGB, 64, -48), BAD, kProposal, BAD},
      {"ZVNR, one wider", &zvnr, true, MakeFormat(BI_RGB, 65, 48), BAD, kProposal, BAD},
      {"ZVNR, one higher", &zvnr, true, MakeFormat(BI_RGB, 64, 49), BAD, kProposal, BAD},
      {"zvnr, rgb24", &lower, true, MakeFormat(BI_RGB, 64, 48), BAD, kProposal, BAD},
      {"rgb, rgb24", &rgb, true, MakeFormat(BI_RGB, 64, 48), BAD, kProposal, BAD},
  };
  DriverInstance instance;
  ASSERT_NE(instance.id(), 0u);
  for (const PairCase &c : cases) {
    // Saved to show that none of the three messages writes the input.
    const BITMAPINFOHEADER inputBefore = c.input ? *c.input : none;
    BITMAPINFOHEADER output = c.output;
    const LPARAM in = LPARAM(c.input);
    const LPARAM out = c.withOutput ? LPARAM(&output) : 0;

    EXPECT_EQ(instance.send(ICM_DECOMPRESS_QUERY, in, out), c.query) << c.name;
    EXPECT_EQ(std::memcmp(&output, &c.output, sizeof output), 0) << c.name << ": QUERY wrote";
    EXPECT_EQ(instance.send(ICM_DECOMPRESS_BEGIN, in, out), c.begin) << c.name;
    EXPECT_EQ(std::memcmp(&output, &c.output, sizeof output), 0) << c.name << ": BEGIN wrote";
    // END follows every BEGIN, successful or not, so each row starts on an instance that has not
    // begun.
    EXPECT_EQ(instance.send(ICM_DECOMPRESS_END), ICERR_OK) << c.name;

    // Run last because it may overwrite output with a proposal, which would change the pair QUERY
    // and BEGIN saw.
    const LRESULT getFormat = instance.send(ICM_DECOMPRESS_GET_FORMAT, in, out);
    if (c.getFormat == kProposal) {
      EXPECT_EQ(getFormat, ICERR_OK) << c.name;
      // For every proposal row this is 24-bit RGB, 64 by 48.
      const BITMAPINFOHEADER proposal = MakeFormat(BI_RGB, c.input->biWidth, c.input->biHeight);
      EXPECT_EQ(std::memcmp(&output, &proposal, sizeof output), 0) << c.name;
    } else {
      EXPECT_EQ(getFormat, c.getFormat) << c.name;
      EXPECT_EQ(std::memcmp(&output, &c.output, sizeof output), 0) << c.name << ": written";
    }
    if (c.input) {
      EXPECT_EQ(std::memcmp(c.input, &inputBefore, sizeof inputBefore), 0) << c.name;
    }
  }
}

TEST(FormatNegotiation, ProposalClearsWhatTheRecordHeldAndPassesQueryAndBegin) {
  DriverInstance instance;
  const BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, 640, 360);
  BITMAPINFOHEADER output;
  // 0x5A in every byte means each field checked below must have been written, not left over.
  std::memset(&output, 0x5A, sizeof output);
  ASSERT_EQ(instance.send(ICM_DECOMPRESS_GET_FORMAT, LPARAM(&input), LPARAM(&output)), ICERR_OK);
  EXPECT_EQ(output.biSize, 40u);
  EXPECT_EQ(output.biWidth, 640);
  EXPECT_EQ(output.biHeight, 360);
  EXPECT_EQ(output.biPlanes, 1);
  EXPECT_EQ(output.biBitCount, 24);
  EXPECT_EQ(output.biCompression, DWORD(BI_RGB));
  EXPECT_EQ(output.biSizeImage, 0u);
  EXPECT_EQ(output.biXPelsPerMeter, 0);
  EXPECT_EQ(output.biYPelsPerMeter, 0);
  EXPECT_EQ(output.biClrUsed, 0u);
  EXPECT_EQ(output.biClrImportant, 0u);
  // The proposal is fed back as the output to show QUERY and BEGIN accept it.
  EXPECT_EQ(instance.send(ICM_DECOMPRESS_QUERY, LPARAM(&input), LPARAM(&output)), ICERR_OK);
  EXPECT_EQ(instance.send(ICM_DECOMPRESS_BEGIN, LPARAM(&input), LPARAM(&output)), ICERR_OK);
}

TEST(FormatNegotiation, ProposalInPlaceKeepsTheSize) {
  DriverInstance instance;
  BITMAPINFOHEADER format = MakeFormat(kFourCCZvnr, 320, 240);
  // Input and output are the same record; the result keeps 320 by 240 although the proposal
  // overwrites the record it reads from.
  ASSERT_EQ(instance.send(ICM_DECOMPRESS_GET_FORMAT, LPARAM(&format), LPARAM(&format)), ICERR_OK);
  EXPECT_EQ(format.biWidth, 320);
  EXPECT_EQ(format.biHeight, 240);
  EXPECT_EQ(format.biCompression, DWORD(BI_RGB));
}

// Rows of 24-bit pixels are padded to four bytes: 1366 pixels take 4100
// bytes, not 4098, and 322 take 968, not 966. A stated biSizeImage is the
// caller's buffer; one too small for the padded image is refused by QUERY and
// BEGIN alike, and neither writes to the format.
TEST(FormatNegotiation, StatedImageSizeMustHoldThePaddedRows) {
  struct SizeCase {
    const char *name;
    uint32_t compression;
    int32_t width, height;
    DWORD stated;
    LRESULT expected;
  };
  const LRESULT OK = ICERR_OK, BAD = ICERR_BADFORMAT;
  // Row bytes are width times 3 rounded up to 4, times height: 322 by 240 needs 968 * 240 =
  // 232320, so 232319 fails; 1 by 1 needs a 4-byte row, so 3 fails; 0 states no size, and a ZVNR
  // output ignores it.
  const SizeCase cases[] = {
      {"1366 wide, sized without padding", BI_RGB, 1366, 768, 1366 * 3 * 768, BAD},
      {"1366 wide, padded", BI_RGB, 1366, 768, 4100 * 768, OK},
      {"322 wide, sized without padding", BI_RGB, 322, 240, 322 * 3 * 240, BAD},
      {"322 wide, padded less one byte", BI_RGB, 322, 240, 968 * 240 - 1, BAD},
      {"322 wide, padded", BI_RGB, 322, 240, 968 * 240, OK},
      {"322 wide, larger than needed", BI_RGB, 322, 240, 968 * 240 + 4096, OK},
      {"322 wide, size not stated", BI_RGB, 322, 240, 0, OK},
      {"320 wide needs no padding", BI_RGB, 320, 240, 320 * 3 * 240, OK},
      {"1 x 1 in 3 bytes", BI_RGB, 1, 1, 3, BAD},
      {"pass-through output, any stated size", kFourCCZvnr, 322, 240, 4, OK},
  };
  DriverInstance instance;
  for (const SizeCase &c : cases) {
    const BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, c.width, c.height);
    BITMAPINFOHEADER output = MakeFormat(c.compression, c.width, c.height);
    output.biSizeImage = c.stated;
    const BITMAPINFOHEADER before = output;
    EXPECT_EQ(instance.send(ICM_DECOMPRESS_QUERY, LPARAM(&input), LPARAM(&output)), c.expected)
        << c.name;
    EXPECT_EQ(instance.send(ICM_DECOMPRESS_BEGIN, LPARAM(&input), LPARAM(&output)), c.expected)
        << c.name;
    // Checked after both messages, so neither QUERY nor BEGIN may have written.
    EXPECT_EQ(std::memcmp(&output, &before, sizeof output), 0) << c.name << ": format written";
  }
}

TEST(FormatNegotiation, LaterHeaderVersionIsAcceptedUnread) {
  DriverInstance instance;
  const BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, 64, 48);
  const LargeFormat output = MakeLargeFormat();
  // The output's biSize is 124, not 40; QUERY and BEGIN accept it as 64 by 48 RGB.
  EXPECT_EQ(instance.send(ICM_DECOMPRESS_QUERY, LPARAM(&input), LPARAM(&output)), ICERR_OK);
  EXPECT_EQ(instance.send(ICM_DECOMPRESS_BEGIN, LPARAM(&input), LPARAM(&output)), ICERR_OK);
}

}  // namespace
