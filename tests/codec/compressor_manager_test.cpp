// The codec as applications reach it through the compressor manager: installed
// in this process as a function (no registry involved), opened with ICOpen or
// found by ICLocate and AVIFile, and talked to with the ICM macros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "codec_fixture.h"
#include "exchange_objects.h"
#include "frame_image.h"
#include "test_support.h"

namespace {

// Every message the manager sends, in order, before the codec answers it.
std::mutex traceLock;
std::vector<UINT> trace;

LRESULT CALLBACK TracingDriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM lParam1,
                                   LPARAM lParam2) {
  {
    std::lock_guard<std::mutex> lock(traceLock);
    trace.push_back(message);
  }
  return LoadCodecDriverProc()(id, driver, message, lParam1, lParam2);
}

std::string MessageName(UINT message) {
  switch (message) {
    case DRV_LOAD:
      return "DRV_LOAD";
    case DRV_ENABLE:
      return "DRV_ENABLE";
    case DRV_OPEN:
      return "DRV_OPEN";
    case DRV_CLOSE:
      return "DRV_CLOSE";
    case DRV_DISABLE:
      return "DRV_DISABLE";
    case DRV_FREE:
      return "DRV_FREE";
    case ICM_GETINFO:
      return "ICM_GETINFO";
    case ICM_DECOMPRESS_GET_FORMAT:
      return "ICM_DECOMPRESS_GET_FORMAT";
    case ICM_DECOMPRESS_QUERY:
      return "ICM_DECOMPRESS_QUERY";
    case ICM_DECOMPRESS_BEGIN:
      return "ICM_DECOMPRESS_BEGIN";
    case ICM_DECOMPRESS:
      return "ICM_DECOMPRESS";
    case ICM_DECOMPRESS_END:
      return "ICM_DECOMPRESS_END";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", message);
      return text;
    }
  }
}

std::string TraceText() {
  std::lock_guard<std::mutex> lock(traceLock);
  std::string text;
  for (size_t i = 0; i < trace.size(); ++i) {
    // Runs of frames are shown once with their count.
    size_t run = 1;
    while (i + run < trace.size() && trace[i + run] == trace[i]) ++run;
    text += (text.empty() ? "" : ", ") + MessageName(trace[i]);
    if (run > 1) text += " x" + std::to_string(run);
    i += run - 1;
  }
  return text;
}

class CompressorManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadCodecDriverProc(), nullptr);
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kFourCCZvnr, LPARAM(TracingDriverProc), nullptr,
                          ICINSTALL_FUNCTION));
    std::lock_guard<std::mutex> lock(traceLock);
    trace.clear();
  }
  void TearDown() override { ICRemove(ICTYPE_VIDEO, kFourCCZvnr, 0); }
};

TEST_F(CompressorManager, OpensDescribesAndDecodes) {
  ServingRun run(12, 9);
  ASSERT_TRUE(run.ok());
  HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);

  ICINFO info = {};
  ASSERT_NE(ICGetInfo(codec, &info, sizeof info), 0u);
  EXPECT_EQ(std::wstring(info.szName), L"Zelvanoor");
  EXPECT_EQ(std::wstring(info.szDescription), L"Zelvanoor");
  EXPECT_EQ(info.fccHandler, kFourCCZvnr);

  BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, 12, 9);
  BITMAPINFOHEADER output = {};
  EXPECT_EQ(ICDecompressQuery(codec, &input, nullptr), ICERR_OK);
  EXPECT_EQ(ICDecompressGetFormatSize(codec, &input), 40);
  ASSERT_EQ(ICDecompressGetFormat(codec, &input, &output), ICERR_OK);
  EXPECT_EQ(ICDecompressBegin(codec, &input, &output), ICERR_OK);
  std::vector<uint8_t> image(size_t(FrameImageSize(12, 9)));
  for (int32_t frame : {4, 0, 4, 11}) {
    EXPECT_EQ(ICDecompress(codec, 0, &input, &frame, &output, image.data()), DWORD(ICERR_OK));
    EXPECT_TRUE(run.holds(frame, image.data()))
        << frame << " came back as " << run.found(image.data());
  }
  EXPECT_EQ(ICDecompressEnd(codec), ICERR_OK);
  EXPECT_EQ(ICClose(codec), ICERR_OK);
  EXPECT_EQ(run.requests(), (std::vector<int32_t>{4, 0, 4, 11}));
}

// A filter that sizes its samples without the row padding states that size
// in the output format it proposes. The codec refuses the format when it is
// proposed, so the connection fails; should the filter decode with it all the
// same, the frame is refused and its format and buffer stay as they were.
TEST_F(CompressorManager, OddWidthWithAnUnpaddedBufferIsRefusedWhenProposed) {
  const int32_t width = 322, height = 240;
  const DWORD unpadded = width * 3 * height;
  ServingRun run(width, height);
  ASSERT_TRUE(run.ok());
  HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);
  BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, width, height);
  BITMAPINFOHEADER shortOutput = MakeFormat(BI_RGB, width, height);
  shortOutput.biSizeImage = unpadded;
  EXPECT_EQ(ICDecompressQuery(codec, &input, &shortOutput), ICERR_BADFORMAT);
  EXPECT_EQ(ICDecompressBegin(codec, &input, &shortOutput), ICERR_BADFORMAT);
  std::vector<uint8_t> image(unpadded, 0xEE);
  int32_t frame = 6;
  EXPECT_EQ(ICDecompress(codec, 0, &input, &frame, &shortOutput, image.data()),
            DWORD(ICERR_BADFORMAT));
  EXPECT_EQ(shortOutput.biSizeImage, unpadded) << "the refused format was rewritten";
  EXPECT_EQ(image, std::vector<uint8_t>(unpadded, 0xEE));
  EXPECT_TRUE(run.requests().empty());

  // The padded size is what the codec fills.
  BITMAPINFOHEADER output = shortOutput;
  output.biSizeImage = DWORD(FrameImageSize(width, height));
  EXPECT_EQ(ICDecompressQuery(codec, &input, &output), ICERR_OK);
  EXPECT_EQ(ICDecompressBegin(codec, &input, &output), ICERR_OK);
  image.assign(output.biSizeImage, 0xEE);
  EXPECT_EQ(ICDecompress(codec, 0, &input, &frame, &output, image.data()), DWORD(ICERR_OK));
  EXPECT_TRUE(run.holds(frame, image.data())) << "came back as " << run.found(image.data());
  ICDecompressEnd(codec);
  ICClose(codec);
}

// A stream whose frames have the run's byte count but another shape is not
// the run's stream: the decoder gets black and an error, never a frame laid
// out for other rows.
TEST_F(CompressorManager, StreamOfAnotherShapeWithTheSameByteCountGetsBlack) {
  const int32_t runWidth = 320, runHeight = 240;
  ServingRun run(runWidth, runHeight);
  ASSERT_TRUE(run.ok());
  HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);
  const struct {
    const char *name;
    int32_t width, height;
  } cases[] = {{"transposed", 240, 320}, {"half as wide, twice as tall", 160, 480}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FrameImageSize(c.width, c.height), FrameImageSize(runWidth, runHeight));
    BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, c.width, c.height);
    BITMAPINFOHEADER output = MakeFormat(BI_RGB, c.width, c.height);
    std::vector<uint8_t> image(size_t(FrameImageSize(c.width, c.height)), 0xEE);
    int32_t frame = 3;
    EXPECT_EQ(ICDecompress(codec, 0, &input, &frame, &output, image.data()),
              DWORD(ICERR_BADFORMAT));
    EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0)) << "not black";
  }
  EXPECT_TRUE(run.requests().empty()) << "a request of another shape reached the host";
  ICClose(codec);
}

// Of uncompressed RGB the codec makes 24 and 32 bits. An output of another
// depth with no stated size is refused before anything is written: a buffer
// sized for its own depth is smaller than a 24-bit image, and even black
// would overrun it. A 32-bit output gets exactly its own bytes.
TEST_F(CompressorManager, RgbOutputIsWrittenOnlyAtADepthTheCodecMakes) {
  const int32_t width = 40, height = 30;
  ServingRun run(width, height);
  ASSERT_TRUE(run.ok());
  HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);
  constexpr size_t kFence = 64;
  constexpr uint8_t kFill = 0xEE;
  const struct {
    uint16_t bitCount;
    bool made;
  } cases[] = {{8, false}, {16, false}, {32, true}};
  std::vector<int32_t> asked;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bitCount);
    BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, width, height);
    BITMAPINFOHEADER output = MakeFormat(BI_RGB, width, height, c.bitCount);
    output.biSizeImage = 0;
    // The caller's buffer of its own depth, fenced on both sides.
    const size_t own = size_t((width * c.bitCount / 8 + 3) / 4 * 4) * size_t(height);
    std::vector<uint8_t> buffer(kFence + own + kFence, kFill);
    int32_t frame = 2;
    const DWORD result = ICDecompress(codec, 0, &input, &frame, &output, buffer.data() + kFence);
    const std::vector<uint8_t> fence(kFence, kFill);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + kFence), fence)
        << "written in front of the buffer";
    EXPECT_EQ(std::vector<uint8_t>(buffer.end() - kFence, buffer.end()), fence)
        << "written past a buffer of " << own << " bytes";
    const std::vector<uint8_t> image(buffer.begin() + kFence, buffer.end() - kFence);
    if (c.made) {
      EXPECT_EQ(result, DWORD(ICERR_OK));
      EXPECT_EQ(output.biSizeImage, DWORD(own));
      EXPECT_EQ(image, TestFrameAsRgb(run.project(), frame, c.bitCount)) << "not frame 2";
      asked.push_back(frame);
    } else {
      EXPECT_EQ(result, DWORD(ICERR_BADFORMAT));
      EXPECT_EQ(image, std::vector<uint8_t>(own, kFill)) << "written into a refused buffer";
      EXPECT_EQ(output.biSizeImage, 0u) << "the refused format was rewritten";
    }
  }
  EXPECT_EQ(run.requests(), asked);
  ICClose(codec);
}

TEST_F(CompressorManager, RefusesCompressionAndConfigurationButHasAnAboutBox) {
  HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_COMPRESS);
  ASSERT_NE(codec, nullptr) << "the codec opens for every mode";
  BITMAPINFOHEADER rgb = MakeFormat(BI_RGB, 16, 16);
  EXPECT_EQ(ICCompressQuery(codec, &rgb, nullptr), ICERR_UNSUPPORTED);
  EXPECT_FALSE(ICQueryConfigure(codec));
  EXPECT_TRUE(ICQueryAbout(codec));
  ICClose(codec);
  EXPECT_EQ(ICOpen(MakeFourCC('V', 'I', 'D', 'S'), kFourCCZvnr, ICMODE_DECOMPRESS), nullptr);
}

TEST_F(CompressorManager, LocatesTheCodecOnlyForWhatItDecodes) {
  BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, 32, 16);
  BITMAPINFOHEADER rgb24 = MakeFormat(BI_RGB, 32, 16);
  BITMAPINFOHEADER rgb32 = MakeFormat(BI_RGB, 32, 16, 32);
  BITMAPINFOHEADER rgb16 = MakeFormat(BI_RGB, 32, 16, 16);
  for (BITMAPINFOHEADER *made : {&rgb24, &rgb32}) {
    HIC codec = ICLocate(ICTYPE_VIDEO, kFourCCZvnr, &input, made, ICMODE_DECOMPRESS);
    ASSERT_NE(codec, nullptr) << made->biBitCount;
    ICINFO info = {};
    ICGetInfo(codec, &info, sizeof info);
    EXPECT_EQ(std::wstring(info.szName), L"Zelvanoor");
    ICClose(codec);
  }
  EXPECT_EQ(ICLocate(ICTYPE_VIDEO, kFourCCZvnr, &input, &rgb16, ICMODE_DECOMPRESS), nullptr);
}

TEST_F(CompressorManager, AviFileDecodesTokenVideoThroughTheCodec) {
  const int32_t width = 20, height = 10, frames = 30;
  TempFolder folder;
  const std::string path = folder.file("tokens.avi");
  AVIFileInit();
  ASSERT_TRUE(WriteTokenAvi(path, width, height, frames));
  ServingRun run(width, height);
  ASSERT_TRUE(run.ok());

  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr),
            AVIERR_OK);
  BITMAPINFOHEADER wanted = MakeFormat(BI_RGB, width, height);
  PGETFRAME getFrame = AVIStreamGetFrameOpen(stream, &wanted);
  ASSERT_NE(getFrame, nullptr);
  const std::vector<int32_t> order = {0, 1, 15, 29, 3, 3, 0};
  for (int32_t frame : order) {
    const auto *packed = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, frame));
    ASSERT_NE(packed, nullptr) << frame;
    EXPECT_EQ(packed->biBitCount, 24);
    const auto *image = reinterpret_cast<const uint8_t *>(packed) + packed->biSize;
    EXPECT_TRUE(run.holds(frame, image))
        << "frame " << frame << " came back as " << run.found(image);
  }
  AVIStreamGetFrameClose(getFrame);
  AVIStreamRelease(stream);
  AVIFileExit();
  std::printf("messages sent by AVIFile: %s\n", TraceText().c_str());
  // The frames reached the host, though AVIFile may skip a fetch for a
  // repeated frame it still holds.
  const std::vector<int32_t> asked = run.requests();
  for (int32_t frame : order)
    EXPECT_NE(std::find(asked.begin(), asked.end(), frame), asked.end()) << frame;
}

}  // namespace
