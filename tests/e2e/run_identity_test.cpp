// A reference AVI names the run that wrote it, and only that run serves it:
// while another project's run serves, even one of the same size, length and
// rate, every reader of the file gets failures (black, an error, the pipe's
// exit code), never that run's pictures.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exchange_objects.h"
#include "frame_image.h"
#include "reference_video.h"
#include "run_identity.h"
#include "serving_host.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

constexpr int kWidth = 32, kHeight = 24, kFrames = 12;
constexpr int kProjectA = 5, kProjectB = 6;
constexpr int kPipeOtherRun = 4;

bool AllZero(const std::vector<uint8_t> &bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

HostProject Project(const std::string &avi, int testFrames, int frames) {
  HostProject project;
  project.avi = avi;
  project.width = kWidth;
  project.height = kHeight;
  project.frames = frames;
  project.testFrames = testFrames;
  return project;
}

RunIdentity IdentityOf(const ReferenceVideo &video) {
  return IdentityInFormat(video.formatBytes.data(), video.formatBytes.size());
}

// Every frame of `avi` through ICDecompress on a codec the test opens, with
// the file's whole format as input: how many came back as `expected`'s own
// frames with ICERR_OK, and how many failed with a black buffer. Anything
// else (another project's frame, a failure that left a picture) is counted as
// neither.
struct Outcome {
  int right = 0;
  int failedBlack = 0;
};

Outcome DecodeEveryFrame(const std::string &avi, const TestProject &expected) {
  Outcome outcome;
  ReferenceVideo video(avi);
  if (!video.stream) return outcome;
  std::vector<uint8_t> input = video.formatCopy();
  auto *inputHeader = reinterpret_cast<BITMAPINFOHEADER *>(input.data());
  BITMAPINFOHEADER output = MakeFormat(BI_RGB, kWidth, kHeight);
  HIC codec = ICOpen(ICTYPE_VIDEO, inputHeader->biCompression, ICMODE_DECOMPRESS);
  if (!codec) return outcome;
  const LONG length = AVIStreamLength(video.stream);
  for (int32_t frame = 0; frame < length; ++frame) {
    std::vector<uint8_t> image(size_t(FrameImageSize(kWidth, kHeight)), 0xEE);
    int32_t token = video.token(frame);
    const DWORD result = ICDecompress(codec, 0, inputHeader, &token, &output, image.data());
    if (result == DWORD(ICERR_OK) && IsTestFrame(expected, frame, image.data())) ++outcome.right;
    if (result != DWORD(ICERR_OK) && AllZero(image)) ++outcome.failedBlack;
  }
  ICClose(codec);
  return outcome;
}

// AVIFile's frame reader, as players use it: true when no frame it hands out
// is a picture of `other`.
bool GetFrameShowsNoneOf(const std::string &avi, const TestProject &other) {
  ReferenceVideo video(avi);
  if (!video.stream) return false;
  BITMAPINFOHEADER wanted = MakeFormat(BI_RGB, kWidth, kHeight);
  PGETFRAME getFrame = AVIStreamGetFrameOpen(video.stream, &wanted);
  if (!getFrame) return true;
  bool none = true;
  for (int32_t frame = 0; frame < AVIStreamLength(video.stream); ++frame) {
    const auto *packed = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, frame));
    if (!packed) continue;
    const auto *image = reinterpret_cast<const uint8_t *>(packed) + packed->biSize;
    if (FoundTestFrame(other, image) >= 0) none = false;
  }
  AVIStreamGetFrameClose(getFrame);
  return none;
}

DWORD PipeExit(const std::string &avi) {
  DWORD exitCode = 0;
  std::string output;
  const std::string command =
      ProgramCommand("zvpipe.exe") + " \"" + avi + "\" --raw-bgr24 --count 2 --quiet";
  if (!RunProgram(command, ScaledWait(60000), &exitCode, &output)) return DWORD(-1);
  return exitCode;
}

class RunIdentity_ : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(CodecRegistered()) << "a run is still registered"; }
  std::string avi(const char *name) const { return folder_.file(name); }

 private:
  TempFolder folder_;
};

struct OtherRun {
  const char *name;
  int frames;  // of project B; A has kFrames
};

const OtherRun kOtherRuns[] = {
    {"B has A's size, length and rate", kFrames},
    {"B has A's size and rate, another length", kFrames + 5},
};

TEST_F(RunIdentity_, AnAviIsServedByItsOwnRunAlone) {
  for (const OtherRun &row : kOtherRuns) {
    SCOPED_TRACE(row.name);
    const HostProject a = Project(avi("a.avi"), kProjectA, kFrames);
    const HostProject b = Project(avi("b.avi"), kProjectB, row.frames);
    const TestProject framesOfA = ServedTestProject(a), framesOfB = ServedTestProject(b);
    RunIdentity identityOfA;
    {
      ServingHost hostA(a);
      ASSERT_TRUE(hostA.ready()) << hostA.log();
      {
        ReferenceVideo video(a.avi);
        ASSERT_NE(video.stream, nullptr);
        EXPECT_EQ(video.format().biSize, kIdentifiedFormatBytes);
        identityOfA = IdentityOf(video);
        EXPECT_TRUE(identityOfA.stated());
      }
      // While A serves, its file gets A's frames: the check below can pass.
      const Outcome own = DecodeEveryFrame(a.avi, framesOfA);
      EXPECT_EQ(own.right, kFrames);
      EXPECT_EQ(PipeExit(a.avi), 0u);
      ASSERT_TRUE(hostA.stop());
    }
    ServingHost hostB(b);
    ASSERT_TRUE(hostB.ready()) << hostB.log();
    {
      ReferenceVideo video(b.avi);
      ASSERT_NE(video.stream, nullptr);
      EXPECT_NE(IdentityOf(video), identityOfA) << "two runs share an identity";
    }
    const Outcome foreign = DecodeEveryFrame(a.avi, framesOfB);
    EXPECT_EQ(foreign.right, 0) << "A's file got B's pictures";
    EXPECT_EQ(foreign.failedBlack, kFrames);
    EXPECT_TRUE(GetFrameShowsNoneOf(a.avi, framesOfB));
    EXPECT_EQ(PipeExit(a.avi), DWORD(kPipeOtherRun));
    // B's own file is served all the while.
    EXPECT_EQ(DecodeEveryFrame(b.avi, framesOfB).right, row.frames);
    ASSERT_TRUE(hostB.stop());
  }
}

// A file of an earlier build names no run: it is served, as before, by the
// run of its shape that serves.
TEST_F(RunIdentity_, AFileThatNamesNoRunIsServedAsBefore) {
  const HostProject a = Project(avi("a.avi"), kProjectA, kFrames);
  ServingHost host(a);
  ASSERT_TRUE(host.ready()) << host.log();
  BITMAPINFOHEADER input = MakeFormat(MakeFourCC('Z', 'V', 'N', 'R'), kWidth, kHeight);
  BITMAPINFOHEADER output = MakeFormat(BI_RGB, kWidth, kHeight);
  HIC codec = ICOpen(ICTYPE_VIDEO, input.biCompression, ICMODE_DECOMPRESS);
  ASSERT_NE(codec, nullptr);
  std::vector<uint8_t> image(size_t(FrameImageSize(kWidth, kHeight)), 0xEE);
  int32_t token = 7;
  EXPECT_EQ(ICDecompress(codec, 0, &input, &token, &output, image.data()), DWORD(ICERR_OK));
  EXPECT_TRUE(IsTestFrame(ServedTestProject(a), 7, image.data()));
  ICClose(codec);
  ASSERT_TRUE(host.stop());
}

}  // namespace
