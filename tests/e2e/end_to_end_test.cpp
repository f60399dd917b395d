// The whole story in separate processes: the reference host serves the demo
// project, and Video for Windows clients decode its reference AVI.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo_project.h"
#include "exchange_objects.h"
#include "frame_image.h"
#include "reference_video.h"
#include "serving_host.h"
#include "test_support.h"

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 60;
// The tests that check frames themselves have the host serve test frames;
// those whose frames zvclient checks keep the demo project, which it knows.
constexpr int kTestFramesId = 3;

// An uncompressed 24-bit RGB format of the shared size, asked for as the decoders' output; two
// tests also use it as the input header, with the codec's fourcc put into biCompression.
BITMAPINFOHEADER Rgb24() {
  return MakeFormat(BI_RGB, kWidth, kHeight);
}

// SetUp stops the test while a codec registration from an earlier run remains, so each test begins
// with no host serving.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(CodecRegistered()) << "a run is still registered"; }
  std::string avi(const char *name = "reference.avi") const { return folder_.file(name); }
  // Builds a host's settings for an AVI in the test's folder: demoFrames true sets testFrames to
  // 0, so the host serves the demo project; false serves the test frames with id kTestFramesId.
  HostProject options(const char *name = "reference.avi", bool demoFrames = false) const {
    HostProject o;
    o.avi = avi(name);
    o.width = kWidth;
    o.height = kHeight;
    o.frames = kFrames;
    o.testFrames = demoFrames ? 0 : kTestFramesId;
    return o;
  }
  // True when `image` is exactly frame `frame` of the test project served.
  bool served(int32_t frame, const uint8_t *image) const {
    // Always compares against the project of options() with its defaults, so it fits hosts that
    // serve the test frames; the tests whose hosts serve the demo frames check them through
    // zvclient or IsDemoFrame instead.
    return IsTestFrame(ServedTestProject(options()), frame, image);
  }
  // Used only in failure messages, to tell which served frame an image turned out to be.
  int32_t found(const uint8_t *image) const {
    return FoundTestFrame(ServedTestProject(options()), image);
  }

 private:
  TempFolder folder_;
};

TEST_F(EndToEnd, GetFrameDeliversTheHostsFramesBitExact) {
  ServingHost host(options());
  ASSERT_TRUE(host.ready()) << host.log();
  {
    ReferenceVideo video(avi());
    ASSERT_NE(video.stream, nullptr);
    EXPECT_EQ(AVIStreamLength(video.stream), kFrames);
    BITMAPINFOHEADER wanted = Rgb24();
    PGETFRAME getFrame = AVIStreamGetFrameOpen(video.stream, &wanted);
    ASSERT_NE(getFrame, nullptr) << "AVIFile found no decompressor for the reference AVI";
    // The order goes back and forth and repeats 7, 0 and the last frame, so frames are fetched out
    // of order and the same frame twice in a row.
    for (int32_t frame : {0, 1, kFrames / 2, kFrames - 1, 7, 7, 0, kFrames - 1}) {
      const auto *packed = static_cast<BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, frame));
      ASSERT_NE(packed, nullptr) << frame;
      ASSERT_EQ(packed->biBitCount, 24);
      // AVIStreamGetFrame returns a packed DIB: the pixels start biSize bytes after the header's
      // start.
      const auto *image = reinterpret_cast<const uint8_t *>(packed) + packed->biSize;
      EXPECT_TRUE(served(frame, image)) << "frame " << frame << " came back as " << found(image);
    }
    // Closed inside the block, so the GetFrame handle and the ReferenceVideo are gone before the
    // host is stopped.
    AVIStreamGetFrameClose(getFrame);
  }
  ASSERT_TRUE(host.stop());
  EXPECT_EQ(host.exitCode(), 0u) << host.log();
}

TEST_F(EndToEnd, IcDecompressOnACodecTheClientOpens) {
  ServingHost host(options());
  ASSERT_TRUE(host.ready()) << host.log();
  {
    ReferenceVideo video(avi());
    ASSERT_NE(video.stream, nullptr);
    // The whole format, as applications read it: its size first.
    std::vector<uint8_t> format = video.formatCopy();
    ASSERT_GE(format.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER &input = *reinterpret_cast<BITMAPINFOHEADER *>(format.data());
    HIC codec = ICOpen(ICTYPE_VIDEO, input.biCompression, ICMODE_DECOMPRESS);
    ASSERT_NE(codec, nullptr);
    BITMAPINFOHEADER output = Rgb24();
    ASSERT_EQ(ICDecompressBegin(codec, &input, &output), ICERR_OK);
    std::vector<uint8_t> image(size_t(FrameImageSize(kWidth, kHeight)));
    for (int32_t frame : {kFrames - 1, 0, 1, kFrames / 2, kFrames / 2}) {
      // The AVI's sample for frame n is a token equal to n, and that token, not pixel data, is
      // what ICDecompress is handed as the compressed input.
      int32_t token = video.token(frame);
      EXPECT_EQ(token, frame);
      ASSERT_EQ(ICDecompress(codec, 0, &input, &token, &output, image.data()), DWORD(ICERR_OK));
      EXPECT_TRUE(served(frame, image.data())) << frame;
    }
    ICDecompressEnd(codec);
    ICClose(codec);
  }
  ASSERT_TRUE(host.stop());
  EXPECT_EQ(host.exitCode(), 0u);
}

TEST_F(EndToEnd, SeveralClientProcessesEachGetTheirOwnFrames) {
  ServingHost host(options("reference.avi", true));
  ASSERT_TRUE(host.ready()) << host.log();
  const std::string client = "\"" + ProgramFolder() + "\\zvclient.exe\" \"" + avi() + "\"";
  // The YUV rows check each frame against the colour library's conversion
  // of the demo frame: another frame's samples differ from it.
  const char *lists[] = {"0-19 --verify",
                         "59-40,3,3 --verify",
                         "20-39 --verify --icdecompress",
                         "1,58,2,57,30 --verify --icdecompress",
                         "0-59 --verify --format YV12",
                         "7,5,3,1 --verify --format yuy2 --icdecompress"};
  // Every client is started before any is waited for, so all of them decode from the one host at
  // the same time.
  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (const char *list : lists)
    clients.push_back(std::make_unique<ChildProcess>(client + " --frames " + list, true));
  for (size_t i = 0; i < clients.size(); ++i) {
    ASSERT_TRUE(clients[i]->started());
    ASSERT_TRUE(clients[i]->wait(120000)) << lists[i] << ": did not end";
    const std::string output = clients[i]->output();
    EXPECT_EQ(clients[i]->exitCode(), 0u) << lists[i] << "\n" << output;
    // With --verify zvclient reports how many frames were wrong; each client must report none,
    // besides exiting with 0.
    EXPECT_NE(output.find(", 0 wrong"), std::string::npos) << lists[i] << "\n" << output;
  }
  ASSERT_TRUE(host.stop());
  EXPECT_EQ(host.exitCode(), 0u);
}

TEST_F(EndToEnd, ClientRefusesOptionsItCannotCarryOut) {
  // Refused before the file is opened: no host is needed. The message names
  // what is refused.
  const struct {
    const char *options;
    const char *says;
  } refused[] = {{"--format YVYU", "--format YVYU: not a format"},
                 {"--format", "--format needs a value"},
                 {"--format YV12 --bmp C:\\frames", "--bmp writes RGB24 frames only, not YV12"},
                 {"--format RGB32 --bmp C:\\frames", "--bmp writes RGB24 frames only, not RGB32"}};
  for (const auto &row : refused) {
    DWORD exitCode = 0;
    std::string output;
    ASSERT_TRUE(
        RunProgram("\"" + ProgramFolder() + "\\zvclient.exe\" \"" + avi() + "\" " + row.options,
                   60000, &exitCode, &output));
    // Exit code 2 is zvclient's answer for arguments it refuses.
    EXPECT_EQ(exitCode, 2u) << row.options << "\n" << output;
    EXPECT_NE(output.find(row.says), std::string::npos) << row.options << "\n" << output;
  }
}

TEST_F(EndToEnd, ClientWritesBmpFilesOfTheServedFrames) {
  ServingHost host(options("reference.avi", true));
  ASSERT_TRUE(host.ready()) << host.log();
  TempFolder pictures;
  DWORD exitCode = 0;
  std::string output;
  ASSERT_TRUE(RunProgram("\"" + ProgramFolder() + "\\zvclient.exe\" \"" + avi() +
                             "\" --frames 0,last --bmp \"" + pictures.path() + "\"",
                         60000, &exitCode, &output));
  EXPECT_EQ(exitCode, 0u) << output;
  EXPECT_NE(output.find("frames per second"), std::string::npos) << output;
  const std::vector<uint8_t> image = [&] {
    std::vector<uint8_t> bytes(size_t(FrameImageSize(kWidth, kHeight)) + 54);
    FILE *file = std::fopen(pictures.file("frame_00059.bmp").c_str(), "rb");
    if (!file) return std::vector<uint8_t>();
    bytes.resize(std::fread(bytes.data(), 1, bytes.size() + 1, file));
    std::fclose(file);
    return bytes;
  }();
  // A 24-bit BMP of the frame is its 54 bytes of file and info headers followed by one frame
  // image, so any other size means the file is missing or not that BMP.
  ASSERT_EQ(image.size(), size_t(FrameImageSize(kWidth, kHeight)) + 54) << "BMP of frame 59";
  EXPECT_EQ(image[0], 'B');
  EXPECT_EQ(image[1], 'M');
  // The pixels start after the 54 header bytes; "last" names frame 59 of the 60 served.
  EXPECT_TRUE(IsDemoFrame(image.data() + 54, kFrames - 1, kWidth, kHeight));
  ASSERT_TRUE(host.stop());
}

// One codec instance, opened while the first run serves, is kept open across the gap and used
// again once the second run serves.
TEST_F(EndToEnd, InstanceKeptOpenIsServedAgainByTheNextRun) {
  std::vector<uint8_t> image(size_t(FrameImageSize(kWidth, kHeight)), 0xEE);
  BITMAPINFOHEADER input = Rgb24();
  // The input format is made by hand: the RGB24 header with the ZVNR fourcc, the same one ICOpen
  // asks for.
  input.biCompression = MakeFourCC('Z', 'V', 'N', 'R');
  BITMAPINFOHEADER output = Rgb24();
  auto first = std::make_unique<ServingHost>(options("first.avi"));
  ASSERT_TRUE(first->ready()) << first->log();
  HIC codec = ICOpen(ICTYPE_VIDEO, input.biCompression, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);
  // The token names the frame wanted; here frame 3 is asked for directly, with no AVI opened.
  int32_t token = 3;
  ASSERT_EQ(ICDecompress(codec, 0, &input, &token, &output, image.data()), DWORD(ICERR_OK));
  EXPECT_TRUE(served(3, image.data()));

  ASSERT_TRUE(first->stop());
  EXPECT_EQ(first->exitCode(), 0u);
  first.reset();
  // After a clean stop no registration remains, so the next ICDecompress finds no host.
  EXPECT_FALSE(CodecRegistered());
  // Between runs nobody answers: the frame fails, and the buffer holds black
  // rather than the last frame.
  token = 4;
  EXPECT_EQ(ICDecompress(codec, 0, &input, &token, &output, image.data()), DWORD(ICERR_ERROR));
  // The buffer started as 0xEE and then held frame 3; all zeros now shows the failed call cleared
  // it.
  EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0));

  // A new host for another AVI; the HIC opened under the first run must reach it without being
  // reopened.
  ServingHost second(options("second.avi"));
  ASSERT_TRUE(second.ready()) << second.log();
  token = 5;
  EXPECT_EQ(ICDecompress(codec, 0, &input, &token, &output, image.data()), DWORD(ICERR_OK));
  EXPECT_TRUE(served(5, image.data()))
      << "the next run answered with frame " << found(image.data());
  ICClose(codec);
  ASSERT_TRUE(second.stop());
  EXPECT_EQ(second.exitCode(), 0u);
}

TEST_F(EndToEnd, InstanceOpenedBeforeAnyRunStaysUnconnected) {
  // Before a run there is no registration; the application has the codec
  // installed itself, as it may.
  HMODULE module = LoadLibraryA((ProgramFolder() + "\\Zelvanoor.vcm").c_str());
  ASSERT_NE(module, nullptr);
  const auto proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(module, "DriverProc"));
  const DWORD zvnr = MakeFourCC('Z', 'V', 'N', 'R');
  ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, zvnr, LPARAM(proc), nullptr, ICINSTALL_FUNCTION));
  HIC early = ICOpen(ICTYPE_VIDEO, zvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(early, nullptr);

  ServingHost host(options());
  ASSERT_TRUE(host.ready()) << host.log();
  BITMAPINFOHEADER input = Rgb24();
  input.biCompression = zvnr;
  BITMAPINFOHEADER output = Rgb24();
  std::vector<uint8_t> image(size_t(FrameImageSize(kWidth, kHeight)), 0xEE);
  int32_t token = 9;
  // Opened before the host was ready, this instance fails and hands back black even though a run
  // now serves.
  EXPECT_EQ(ICDecompress(early, 0, &input, &token, &output, image.data()), DWORD(ICERR_ERROR));
  EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0)) << "an early instance was served";
  // Reopening is what connects.
  HIC late = ICOpen(ICTYPE_VIDEO, zvnr, ICMODE_DECOMPRESS);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(ICDecompress(late, 0, &input, &token, &output, image.data()), DWORD(ICERR_OK));
  EXPECT_TRUE(served(9, image.data()));
  ICClose(late);
  ICClose(early);
  // Undoes the ICInstall above, so the next test's SetUp finds nothing registered for ZVNR.
  ICRemove(ICTYPE_VIDEO, zvnr, 0);
  ASSERT_TRUE(host.stop());
  EXPECT_EQ(host.exitCode(), 0u);
}

}  // namespace
