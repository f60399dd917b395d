// Every output format the codec makes, as applications ask for it: through
// ICOpen and ICDecompress, and through AVIFile's frame reader with the wanted
// format. The codec must write exactly the colour library's conversion of the
// served frame (whose own exactness colour_test proves against the real
// formula), nothing outside the format's bytes, and black in the format, with
// an error, for a frame it cannot get.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec_fixture.h"
#include "colour_settings.h"
#include "output_format.h"
#include "test_support.h"

namespace {

constexpr size_t kFence = 64;
constexpr uint8_t kFenceByte = 0xA5;

// An output buffer with fences on both sides.
struct FencedBuffer {
  explicit FencedBuffer(size_t bytes) : memory(bytes + 2 * kFence, kFenceByte), size(bytes) {}
  uint8_t *data() { return memory.data() + kFence; }
  bool fencesIntact() const {
    for (size_t i = 0; i < kFence; ++i)
      if (memory[i] != kFenceByte || memory[kFence + size + i] != kFenceByte) return false;
    return true;
  }
  std::vector<uint8_t> memory;
  size_t size;
};

// The VfW formats of the colour library, each a row.
std::vector<FormatId> VfwFormats() {
  std::vector<FormatId> formats;
  for (int id = 0; id < int(FormatId::kCount); ++id)
    if (Format(FormatId(id)).bitCount) formats.push_back(FormatId(id));
  return formats;
}

BITMAPINFOHEADER OutputFormatOf(const OutputFormat &format, int32_t width, int32_t height) {
  BITMAPINFOHEADER header = MakeFormat(format.compression, width, height);
  header.biBitCount = format.bitCount;
  header.biSizeImage = 0;  // states nothing: the codec sizes the image itself
  return header;
}

class OutputFormats : public testing::TestWithParam<FormatId> {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadCodecDriverProc(), nullptr);
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kFourCCZvnr, LPARAM(LoadCodecDriverProc()), nullptr,
                          ICINSTALL_FUNCTION));
  }
  void TearDown() override { ICRemove(ICTYPE_VIDEO, kFourCCZvnr, 0); }
};

TEST_P(OutputFormats, DecompressWritesTheConversionAndBlackForAMissingFrame) {
  const OutputFormat &format = Format(GetParam());
  const int32_t width = 22, height = 10, frames = 6;
  ServingRun run(width, height, ExchangeGuarding::kGuarded, frames);
  ASSERT_TRUE(run.ok());
  HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);
  BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, width, height);
  BITMAPINFOHEADER output = OutputFormatOf(format, width, height);
  ASSERT_EQ(ICDecompressQuery(codec, &input, &output), ICERR_OK) << format.name;
  ASSERT_EQ(ICDecompressBegin(codec, &input, &output), ICERR_OK);

  const size_t bytes = size_t(FormatImageBytes(format, width, height));
  const ColourRules rules = RulesFromEnvironment(height);
  std::vector<uint8_t> frame(size_t(TestFrameBytes(run.project())));
  std::vector<uint8_t> expected(bytes);
  for (int32_t token : {3, 0, 5}) {
    FencedBuffer buffer(bytes);
    EXPECT_EQ(ICDecompress(codec, 0, &input, &token, &output, buffer.data()), DWORD(ICERR_OK));
    RenderTestFrame(run.project(), token, frame.data());
    ASSERT_TRUE(ConvertFrame(format, rules, frame.data(), width, height, expected.data()));
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), bytes), 0)
        << format.name << " frame " << token;
    EXPECT_TRUE(buffer.fencesIntact()) << format.name;
    EXPECT_EQ(output.biSizeImage, DWORD(bytes));
  }
  // A frame the run does not have: black in this format, and an error.
  int32_t missing = frames + 2;
  FencedBuffer buffer(bytes);
  std::memset(buffer.data(), 0x5C, bytes);
  EXPECT_EQ(ICDecompress(codec, 0, &input, &missing, &output, buffer.data()),
            DWORD(ICERR_BADFORMAT));
  ASSERT_TRUE(FillBlack(format, rules, width, height, expected.data()));
  EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), bytes), 0) << format.name;
  EXPECT_TRUE(buffer.fencesIntact()) << format.name;
  ICDecompressEnd(codec);
  ICClose(codec);
}

TEST_P(OutputFormats, ShapesTheFormatCannotHoldAreRefusedUntouched) {
  const OutputFormat &format = Format(GetParam());
  // One odd width and one odd height; formats without the rule take both.
  for (const auto &size : {std::pair<int32_t, int32_t>{21, 10}, {22, 9}}) {
    const int32_t width = size.first, height = size.second;
    const bool refused = (format.evenWidth && width % 2) || (format.evenHeight && height % 2);
    ServingRun run(width, height, ExchangeGuarding::kGuarded, 4);
    ASSERT_TRUE(run.ok());
    HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
    ASSERT_NE(codec, nullptr);
    BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, width, height);
    BITMAPINFOHEADER output = OutputFormatOf(format, width, height);
    const BITMAPINFOHEADER asked = output;
    EXPECT_EQ(ICDecompressQuery(codec, &input, &output), refused ? ICERR_BADFORMAT : ICERR_OK)
        << format.name << " " << width << "x" << height;
    EXPECT_EQ(std::memcmp(&output, &asked, sizeof output), 0) << "a query wrote to the format";
    if (refused) {
      // Asked all the same, without BEGIN: nothing is written anywhere.
      const size_t room = size_t(width) * size_t(height) * 4;
      FencedBuffer buffer(room);
      std::memset(buffer.data(), 0x5C, room);
      int32_t token = 1;
      EXPECT_EQ(ICDecompress(codec, 0, &input, &token, &output, buffer.data()),
                DWORD(ICERR_BADFORMAT));
      for (size_t i = 0; i < room; ++i) ASSERT_EQ(buffer.data()[i], 0x5C) << format.name;
      EXPECT_TRUE(buffer.fencesIntact());
    }
    ICClose(codec);
  }
}

// AVIFile's frame reader, asked for the format: it hands over what the codec
// wrote, behind the format's header. The wanted format states its image size,
// as applications fill it in: Wine's reader sizes its buffer from it for any
// format but BI_RGB (with 0 there it crashes before the codec is asked).
TEST_P(OutputFormats, AviFileReaderGetsTheWantedFormat) {
  const OutputFormat &format = Format(GetParam());
  const int32_t width = 20, height = 10, frames = 8;
  TempFolder folder;
  const std::string path = folder.file("tokens.avi");
  AVIFileInit();
  ASSERT_TRUE(WriteTokenAvi(path, width, height, frames));
  ServingRun run(width, height, ExchangeGuarding::kGuarded, frames);
  ASSERT_TRUE(run.ok());
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr),
            AVIERR_OK);
  BITMAPINFOHEADER wanted = OutputFormatOf(format, width, height);
  wanted.biSizeImage = DWORD(FormatImageBytes(format, width, height));
  PGETFRAME getFrame = AVIStreamGetFrameOpen(stream, &wanted);
  ASSERT_NE(getFrame, nullptr) << format.name;
  const size_t bytes = size_t(FormatImageBytes(format, width, height));
  const ColourRules rules = RulesFromEnvironment(height);
  std::vector<uint8_t> frame(size_t(TestFrameBytes(run.project()))), expected(bytes);
  for (int32_t token : {0, 1, 7, 2}) {
    const auto *packed = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, token));
    ASSERT_NE(packed, nullptr) << format.name << " frame " << token;
    EXPECT_EQ(packed->biCompression, format.compression);
    EXPECT_EQ(packed->biBitCount, format.bitCount);
    RenderTestFrame(run.project(), token, frame.data());
    ASSERT_TRUE(ConvertFrame(format, rules, frame.data(), width, height, expected.data()));
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t *>(packed) + packed->biSize,
                          expected.data(), bytes),
              0)
        << format.name << " frame " << token;
  }
  AVIStreamGetFrameClose(getFrame);
  AVIStreamRelease(stream);
  AVIFileExit();
}

INSTANTIATE_TEST_SUITE_P(EveryVfwFormat, OutputFormats, testing::ValuesIn(VfwFormats()),
                         [](const testing::TestParamInfo<FormatId> &info) {
                           return std::string(Format(info.param).name);
                         });

}  // namespace
