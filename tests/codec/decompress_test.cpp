// ICM_DECOMPRESS: output sizes, pass-through of ZVNR output, unconnected and
// connected instances, and calls that must not read or write out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "codec_fixture.h"
#include "exchange_objects.h"
#include "frame_image.h"
#include "plain_timeout.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;

struct SizeCase {
  int32_t width, height;
  DWORD bytes;
  LRESULT result;
};

// The first `bytes` bytes are 0, the rest as they were.
bool BlackThenUntouched(const std::vector<uint8_t> &image, size_t bytes) {
  for (size_t i = 0; i < image.size(); ++i)
    if (image[i] != (i < bytes ? 0 : kUntouched)) return false;
  return true;
}

TEST(Decompress, UnconnectedInstanceFailsAtOnceWithABlackImage) {
  ASSERT_TRUE(NoExchangeObjects()) << "a run is serving; this test needs none";
  // The black part is the padded image size: 3-byte pixels, rows of whole
  // 4-byte words. A size of no image is no format at all.
  const LRESULT kNoHost = ICERR_ERROR;
  const SizeCase cases[] = {{1, 1, 4, kNoHost},     {2, 1, 8, kNoHost},        {3, 1, 12, kNoHost},
                            {4, 1, 12, kNoHost},    {5, 1, 16, kNoHost},       {7, 2, 48, kNoHost},
                            {10, 10, 320, kNoHost}, {0, 5, 0, ICERR_BADFORMAT}};
  DriverInstance instance;
  // A run that begins after the open does not connect the instance.
  ServingRun run(10, 10);
  ASSERT_TRUE(run.ok());
  const DWORD start = GetTickCount();
  for (const SizeCase &c : cases) {
    BITMAPINFOHEADER output = MakeFormat(BI_RGB, c.width, c.height);
    output.biSizeImage = 12345;
    std::vector<uint8_t> image(400, kUntouched);
    EXPECT_EQ(instance.decompress(3, &output, image.data()), c.result);
    EXPECT_EQ(output.biSizeImage, 12345u) << "a failed call wrote into the output format";
    EXPECT_TRUE(BlackThenUntouched(image, c.bytes)) << c.width << " x " << c.height;
  }
  // No call waited for a reply that nobody would send.
  EXPECT_LT(GetTickCount() - start, kClientReplyTimeoutMs);
  EXPECT_TRUE(run.requests().empty()) << "an unconnected instance sent a request";
}

TEST(Decompress, ZvnrOutputReceivesTheInputBytes) {
  // Pass-through touches no exchange object, so a serving run sees nothing.
  ServingRun run(4, 4);
  ASSERT_TRUE(run.ok());
  DriverInstance instance;
  for (DWORD inputBytes : {4u, 0u}) {
    const uint8_t token[8] = {7, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
    BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, 4, 4);
    input.biSizeImage = inputBytes;
    BITMAPINFOHEADER output = MakeFormat(kFourCCZvnr, 4, 4);
    output.biSizeImage = 999;
    std::vector<uint8_t> image(16, kUntouched);
    ICDECOMPRESS frame = {};
    frame.lpbiInput = &input;
    frame.lpInput = const_cast<uint8_t *>(token);
    frame.lpbiOutput = &output;
    frame.lpOutput = image.data();
    EXPECT_EQ(instance.send(ICM_DECOMPRESS, LPARAM(&frame), sizeof frame), ICERR_OK);
    EXPECT_EQ(output.biSizeImage, inputBytes);
    std::vector<uint8_t> expected(16, kUntouched);
    std::copy(token, token + inputBytes, expected.begin());
    EXPECT_EQ(image, expected) << inputBytes;
  }
  EXPECT_TRUE(run.requests().empty());
}

TEST(Decompress, ConnectedInstanceReceivesTheServedFrame) {
  const int32_t width = 7, height = 5;
  const int32_t bytes = FrameImageSize(width, height);
  const struct {
    int32_t frame;
    DWORD flags;
  } cases[] = {{7, 0}, {0, 0}, {258, 0}, {7, ICDECOMPRESS_HURRYUP}, {1, ICDECOMPRESS_NOTKEYFRAME}};
  // The plug-in's run, and one of an earlier build that speaks only the plain
  // handshake.
  for (ExchangeGuarding guarding : {ExchangeGuarding::kGuarded, ExchangeGuarding::kPlainOnly}) {
    SCOPED_TRACE(guarding == ExchangeGuarding::kGuarded ? "guarded" : "plain");
    ServingRun run(width, height, guarding);
    ASSERT_TRUE(run.ok());
    DriverInstance instance;
    std::vector<int32_t> asked;
    for (const auto &c : cases) {
      BITMAPINFOHEADER output = MakeFormat(BI_RGB, width, height);
      std::vector<uint8_t> image(size_t(bytes) + 8, kUntouched);
      EXPECT_EQ(instance.decompress(c.frame, &output, image.data(), c.flags), ICERR_OK);
      EXPECT_EQ(output.biSizeImage, DWORD(bytes));
      EXPECT_TRUE(run.holds(c.frame, image.data()))
          << "frame " << c.frame << " came back as " << run.found(image.data());
      // Exactly biSizeImage bytes: nothing behind the image is written.
      EXPECT_EQ(std::vector<uint8_t>(image.end() - 8, image.end()),
                std::vector<uint8_t>(8, kUntouched));
      asked.push_back(c.frame);
    }
    EXPECT_EQ(run.requests(), asked);
  }
}

TEST(Decompress, InstanceOutlivingItsRunFailsThenIsServedByTheNextRun) {
  std::vector<uint8_t> image(size_t(FrameImageSize(6, 4)), kUntouched);
  BITMAPINFOHEADER output = MakeFormat(BI_RGB, 6, 4);
  auto first = std::make_unique<ServingRun>(6, 4);
  ASSERT_TRUE(first->ok());
  DriverInstance instance;
  first.reset();
  // Nobody serves: the frame fails at once with black, and no request is left
  // for the next run.
  EXPECT_EQ(instance.decompress(4, &output, image.data()), ICERR_ERROR);
  EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0));
  EXPECT_EQ(output.biSizeImage, 0u) << "a failed call wrote into the output format";
  // Neither the plain nor the numbered request signal stands.
  for (const char *name : {ProductExchangeNames().command, ProductExchangeNames().request}) {
    HANDLE signal = OpenEventA(SYNCHRONIZE, FALSE, name);
    ASSERT_NE(signal, nullptr) << name;
    EXPECT_EQ(WaitForSingleObject(signal, 0), DWORD(WAIT_TIMEOUT)) << "a stale request stands";
    CloseHandle(signal);
  }
  // The next run reaches the objects this instance kept alive.
  ServingRun second(6, 4);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(instance.decompress(5, &output, image.data()), ICERR_OK);
  EXPECT_EQ(output.biSizeImage, DWORD(image.size()));
  EXPECT_TRUE(second.holds(5, image.data())) << "came back as frame " << second.found(image.data());
  EXPECT_EQ(second.requests(), std::vector<int32_t>{5});
}

// Calls that cannot be answered safely are refused with nothing written, not
// even into the output format. A frame larger than the serving run's cannot
// come either, but its buffer is the caller's to fill: it turns black.
// Formats of two sizes are no stream at all: nothing is written.
TEST(Decompress, CallsThatCannotBeServedAreRefusedWithoutTouchingTheFormat) {
  ServingRun run(8, 8);
  ASSERT_TRUE(run.ok());
  DriverInstance instance;
  int32_t token = 2;
  struct Case {
    const char *name;
    bool record, inputFormat, inputData, outputFormat, outputData;
    uint32_t compression;
    int32_t width, height;
    int32_t inputWidth, inputHeight;
    DWORD stated;       // the output format's biSizeImage
    size_t blackBytes;  // 0: the output stays untouched
  };
  const Case cases[] = {
      {"no record", false, true, true, true, true, BI_RGB, 8, 8, 8, 8, 0, 0},
      {"no output format", true, true, true, false, true, BI_RGB, 8, 8, 8, 8, 0, 0},
      {"no input data", true, true, false, true, true, BI_RGB, 8, 8, 8, 8, 0, 0},
      {"no output buffer", true, true, true, true, false, BI_RGB, 8, 8, 8, 8, 0, 0},
      {"negative height", true, true, true, true, true, BI_RGB, 8, -8, 8, -8, 0, 0},
      {"a stated buffer one byte short", true, true, true, true, true, BI_RGB, 8, 8, 8, 8, 191, 0},
      {"pass-through without input format", true, false, true, true, true, kFourCCZvnr, 8, 8, 8, 8,
       0, 0},
      {"pass-through without output buffer", true, true, true, true, false, kFourCCZvnr, 8, 8, 8, 8,
       0, 0},
      {"pass-through into a stated buffer of 3 bytes", true, true, true, true, true, kFourCCZvnr, 8,
       8, 8, 8, 3, 0},
      {"larger than the run's frame", true, true, true, true, true, BI_RGB, 200, 200, 200, 200, 0,
       size_t(FrameImageSize(200, 200))},
      {"an input format of another size", true, true, true, true, true, BI_RGB, 200, 200, 8, 8, 0,
       0},
      {"an input format of the transposed size", true, true, true, true, true, BI_RGB, 4, 16, 16, 4,
       0, 0},
  };
  for (const Case &c : cases) {
    BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, c.inputWidth, c.inputHeight);
    input.biSizeImage = 4;
    BITMAPINFOHEADER output = MakeFormat(c.compression, c.width, c.height);
    output.biSizeImage = c.stated;
    // Room for the whole image, so that a wrong write shows as a failure.
    const int32_t imageBytes = c.height > 0 ? FrameImageSize(c.width, c.height) : 0;
    const size_t bufferBytes = size_t(imageBytes) + 64;
    std::vector<uint8_t> image(bufferBytes, kUntouched);
    ICDECOMPRESS frame = {};
    frame.lpbiInput = c.inputFormat ? &input : nullptr;
    frame.lpInput = c.inputData ? &token : nullptr;
    frame.lpbiOutput = c.outputFormat ? &output : nullptr;
    frame.lpOutput = c.outputData ? image.data() : nullptr;
    EXPECT_EQ(instance.send(ICM_DECOMPRESS, c.record ? LPARAM(&frame) : 0, sizeof frame),
              ICERR_BADFORMAT)
        << c.name;
    EXPECT_EQ(output.biSizeImage, c.stated) << c.name << ": the output format was written";
    EXPECT_TRUE(BlackThenUntouched(image, c.blackBytes)) << c.name;
  }
  EXPECT_TRUE(run.requests().empty()) << "a refused call reached the server";
}

}  // namespace
