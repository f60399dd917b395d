// The format records as a VfW codec consults them, and the colour rules a
// process's environment chooses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "colour_settings.h"
#include "fourcc.h"
#include "output_format.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(FormatTable, NamesSizesAndShapes) {
  const uint32_t yuy2 = MakeFourCC('Y', 'U', 'Y', '2'), yv12 = MakeFourCC('Y', 'V', '1', '2');
  const struct {
    uint32_t compression;
    uint16_t bitCount;
    const char *name;        // null: no such format
    int64_t bytes1080p;      // 1920 x 1080
    // RGB24's 7140 is 35 rows of 201 bytes, each padded to 204. The subsampled YUV layouts refuse
    // the odd width of 67, so only RGB24, RGB32 and YV24 give a count.
    int64_t bytes67x35;      // -1: refused
    bool oddHeightAccepted;  // at 2 x 3
  } cases[] = {
      {kBiRgb, 24, "RGB24", 6220800, 7140, true},
      {kBiRgb, 32, "RGB32", 8294400, 9380, true},
      {yuy2, 16, "YUY2", 4147200, -1, true},
      {MakeFourCC('U', 'Y', 'V', 'Y'), 16, "UYVY", 4147200, -1, true},
      {yv12, 12, "YV12", 3110400, -1, false},
      {MakeFourCC('I', '4', '2', '0'), 12, "I420", 3110400, -1, false},
      {MakeFourCC('I', 'Y', 'U', 'V'), 12, "IYUV", 3110400, -1, false},
      {MakeFourCC('N', 'V', '1', '2'), 12, "NV12", 3110400, -1, false},
      {MakeFourCC('Y', 'V', '1', '6'), 16, "YV16", 4147200, -1, true},
      {MakeFourCC('Y', 'V', '2', '4'), 24, "YV24", 6220800, 7035, true},
      // A known code with another bit count, and unknown ones.
      {yuy2, 24, nullptr, 0, 0, false},
      {yv12, 16, nullptr, 0, 0, false},
      {kBiRgb, 16, nullptr, 0, 0, false},
      {kBiRgb, 8, nullptr, 0, 0, false},
      {MakeFourCC('Z', 'V', 'N', 'R'), 24, nullptr, 0, 0, false},
  };
  for (const auto &c : cases) {
    const OutputFormat *format = FindOutputFormat(c.compression, c.bitCount);
    SCOPED_TRACE(std::to_string(c.compression) + "/" + std::to_string(c.bitCount));
    // A null name marks a code and bit-count pair that the lookup must refuse. Every later check
    // needs a record, so the row ends here.
    if (!c.name) {
      EXPECT_EQ(format, nullptr);
      continue;
    }
    // ASSERT rather than EXPECT, so that a missing record stops the row before `format` is
    // dereferenced below.
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->name, c.name);
    EXPECT_EQ(FormatImageBytes(*format, 1920, 1080), c.bytes1080p);
    EXPECT_EQ(FormatAccepts(*format, 67, 35), c.bytes67x35 >= 0);
    // Byte counts are asked only of shapes the format accepts.
    if (c.bytes67x35 >= 0) {
      EXPECT_EQ(FormatImageBytes(*format, 67, 35), c.bytes67x35);
    }
    // At 2 x 3, the four 4:2:0 layouts refuse the odd height, while the packed layouts, YV16 and
    // YV24 take it.
    EXPECT_EQ(FormatAccepts(*format, 2, 3), c.oddHeightAccepted);
    EXPECT_TRUE(FormatAccepts(*format, 2, 2));
    // No image, and images whose frame would not fit a signed 32-bit size.
    EXPECT_FALSE(FormatAccepts(*format, 0, 2));
    EXPECT_FALSE(FormatAccepts(*format, 2, -2));
    // 40000 x 40000 is 1.6e9 pixels, so even at 12 bits per pixel it needs 2.4e9 bytes, past 2^31
    // - 1.
    EXPECT_FALSE(FormatAccepts(*format, 40000, 40000));
    // A refused zero-width shape still reports a byte count of zero rather than a negative or
    // wrapped value.
    EXPECT_EQ(FormatImageBytes(*format, 0, 2), 0);
  }
}

// The chroma planes round odd sizes up, so 67 x 35 at 4:2:0 gives two 34 x 18 planes after the
// 2345-byte luma plane. No pipe layout pads its rows.
TEST(FormatTable, ThePipesLayoutsTakeOddSizesAndStayOutOfVfw) {
  const struct {
    FormatId id;
    int64_t bytes67x35;
  } cases[] = {
      {FormatId::kPipeYuv420p, 67 * 35 + 2 * 34 * 18},
      {FormatId::kPipeYuv422p, 67 * 35 + 2 * 34 * 35},
      {FormatId::kPipeYuv444p, 3 * 67 * 35},
      {FormatId::kPipeNv12, 67 * 35 + 2 * 34 * 18},
      {FormatId::kPipeBgr24, 3 * 67 * 35},
      {FormatId::kPipeRgb24, 3 * 67 * 35},
  };
  for (const auto &c : cases) {
    const OutputFormat &format = Format(c.id);
    SCOPED_TRACE(format.name);
    EXPECT_EQ(format.id, c.id);
    EXPECT_EQ(format.bitCount, 0);
    EXPECT_TRUE(FormatAccepts(format, 1, 1));
    EXPECT_EQ(FormatImageBytes(format, 67, 35), c.bytes67x35);
  }
}

// The height alone sets the defaults: 719 gives BT.601 and 720 gives BT.709, both in limited
// range. Only the exact words "601", "709", "full" and "limited" override them, so "FULL" and ""
// change nothing.
TEST(ColourSettings, WordsReplaceTheDefaultsOfTheHeight) {
  const struct {
    int32_t height;
    const char *matrix, *range;
    Matrix expectedMatrix;
    SampleRange expectedRange;
  } cases[] = {
      {719, nullptr, nullptr, Matrix::kBt601, SampleRange::kLimited},
      {720, nullptr, nullptr, Matrix::kBt709, SampleRange::kLimited},
      {1080, "601", nullptr, Matrix::kBt601, SampleRange::kLimited},
      {480, "709", "full", Matrix::kBt709, SampleRange::kFull},
      {480, nullptr, "limited", Matrix::kBt601, SampleRange::kLimited},
      // Unknown words keep the defaults.
      {1080, "2020", "tv", Matrix::kBt709, SampleRange::kLimited},
      {480, "", "FULL", Matrix::kBt601, SampleRange::kLimited},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " " + (c.matrix ? c.matrix : "-") + " " +
                 (c.range ? c.range : "-"));
    const ColourRules rules = RulesFromSettings(c.height, c.matrix, c.range);
    EXPECT_EQ(rules.matrix, c.expectedMatrix);
    EXPECT_EQ(rules.range, c.expectedRange);
  }
}

// A null value removes the variable. Both SetEnvironmentVariableA with a null value and unsetenv
// do this, so later tests see it unset.
void SetVariable(const char *name, const char *value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value);
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// Both reads happen before any check, so the variables are already cleared whatever the checks
// report.
TEST(ColourSettings, TheEnvironmentChoosesMatrixAndRange) {
  SetVariable(kMatrixVariable, "601");
  SetVariable(kRangeVariable, "full");
  const ColourRules chosen = RulesFromEnvironment(1080);
  SetVariable(kMatrixVariable, nullptr);
  SetVariable(kRangeVariable, nullptr);
  // With both variables gone, 1080 rows fall back to the height's defaults of BT.709 and limited
  // range.
  const ColourRules unset = RulesFromEnvironment(1080);
  EXPECT_EQ(chosen.matrix, Matrix::kBt601);
  EXPECT_EQ(chosen.range, SampleRange::kFull);
  EXPECT_EQ(unset.matrix, Matrix::kBt709);
  EXPECT_EQ(unset.range, SampleRange::kLimited);
}

}  // namespace
