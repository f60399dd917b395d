// A host that dies while it serves (a crash, the task manager) tears nothing
// down: its codec registration stays, and applications still find the codec.
// Every frame they ask of it must fail with black in the buffer, never come
// back as success with what the buffer held before.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_project.h"
#include "exchange_objects.h"
#include "frame_image.h"
#include "plain_timeout.h"
#include "reference_video.h"
#include "serving_host.h"
#include "test_support.h"

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 60;

bool AllBytes(const uint8_t *bytes, size_t count, uint8_t value) {
  return std::all_of(bytes, bytes + count, [value](uint8_t b) { return b == value; });
}

// One frame through ICDecompress into a buffer that held 0xEE: its result, and
// whether the buffer came back black.
struct Decoded {
  LRESULT result;
  bool black;
};
Decoded Decode(HIC codec, const ReferenceVideo &video, int32_t frame) {
  std::vector<uint8_t> input = video.formatCopy();
  BITMAPINFOHEADER output = MakeFormat(BI_RGB, kWidth, kHeight);
  std::vector<uint8_t> image(size_t(FrameImageSize(kWidth, kHeight)), 0xEE);
  int32_t token = video.token(frame);
  const LRESULT result =
      LRESULT(LONG(ICDecompress(codec, 0, reinterpret_cast<BITMAPINFOHEADER *>(input.data()),
                                &token, &output, image.data())));
  return {result, AllBytes(image.data(), image.size(), 0)};
}

// AVIFile's frame reader hands out its own buffer: after a failure it must hold
// no picture, least of all the one it held before.
bool GetFrameShowsNoPicture(PGETFRAME getFrame, int32_t frame) {
  const auto *packed = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, frame));
  if (!packed) return true;
  const auto *bits = reinterpret_cast<const uint8_t *>(packed) + packed->biSize;
  return AllBytes(bits, size_t(FrameImageSize(kWidth, kHeight)), 0);
}

TEST(KilledHost, EveryFrameFailsWithBlack) {
  ASSERT_FALSE(CodecRegistered()) << "a run is still registered";
  TempFolder folder;
  const std::string avi = folder.file("reference.avi");
  HostProject options;
  options.avi = avi;
  options.width = kWidth;
  options.height = kHeight;
  options.frames = kFrames;
  options.testFrames = 5;  // frames whose first bytes never spell their own number
  ServingHost host(options);
  ASSERT_TRUE(host.ready()) << host.log();
  ReferenceVideo video(avi);
  ASSERT_NE(video.stream, nullptr);

  // Opened while the host serves: a decompressor, and AVIFile's frame reader
  // holding a served picture.
  HIC before = ICOpen(ICTYPE_VIDEO, video.format().biCompression, ICMODE_DECOMPRESS);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(Decode(before, video, 3).result, ICERR_OK);
  BITMAPINFOHEADER wanted = MakeFormat(BI_RGB, kWidth, kHeight);
  PGETFRAME getFrame = AVIStreamGetFrameOpen(video.stream, &wanted);
  ASSERT_NE(getFrame, nullptr);
  const auto *packed = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, 7));
  ASSERT_NE(packed, nullptr);
  EXPECT_TRUE(IsTestFrame(ServedTestProject(options), 7,
                          reinterpret_cast<const uint8_t *>(packed) + packed->biSize));

  host.kill();
  ASSERT_TRUE(CodecRegistered()) << "the killed host's registration is gone";

  // The objects outlive the host through these handles; no reply will come.
  const Decoded late = Decode(before, video, 4);
  EXPECT_EQ(late.result, ICERR_ERROR);
  EXPECT_TRUE(late.black);
  EXPECT_TRUE(GetFrameShowsNoPicture(getFrame, 8)) << "the previous picture passed for frame 8";
  AVIStreamGetFrameClose(getFrame);
  ICClose(before);

  // Opened after the death, through the registration left behind: there are
  // no exchange objects, and every frame fails at once, whichever way it is
  // asked for.
  const DWORD start = GetTickCount();
  HIC after = ICOpen(ICTYPE_VIDEO, video.format().biCompression, ICMODE_DECOMPRESS);
  ASSERT_NE(after, nullptr) << "the registration no longer finds the codec";
  for (int32_t frame : {0, 1, kFrames / 2, kFrames - 1}) {
    const Decoded decoded = Decode(after, video, frame);
    EXPECT_EQ(decoded.result, ICERR_ERROR) << frame;
    EXPECT_TRUE(decoded.black) << frame;
  }
  ICClose(after);
  getFrame = AVIStreamGetFrameOpen(video.stream, &wanted);
  if (getFrame) {
    for (int32_t frame : {0, kFrames - 1})
      EXPECT_TRUE(GetFrameShowsNoPicture(getFrame, frame)) << frame;
    AVIStreamGetFrameClose(getFrame);
  }
  EXPECT_LT(GetTickCount() - start, kClientReplyTimeoutMs) << "a frame waited for the dead host";

  RemoveStaleCodecRegistration();
  EXPECT_FALSE(CodecRegistered());
}

}  // namespace
