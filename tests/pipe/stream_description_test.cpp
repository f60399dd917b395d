// What zvpipe states about its stream, and the options ffmpeg reads it with.
#include "stream_description.h"

#include <gtest/gtest.h>

namespace {

// Builds the options for one case. The defaults give 4:2:0, an automatic matrix and limited range,
// so the RGB cases need to name only their video layout.
PipeOptions Options(VideoOut video, Chroma chroma = Chroma::k420,
                    MatrixChoice matrix = MatrixChoice::kAuto,
                    SampleRange range = SampleRange::kLimited) {
  PipeOptions options;
  options.video = video;
  options.chroma = chroma;
  options.matrix = matrix;
  options.range = range;
  return options;
}

// One stream and the two texts expected for it: the description zvpipe states, and the input
// options ffmpeg is given.
struct Case {
  PipeOptions options;
  int32_t width, height;
  uint32_t rate, scale;
  int32_t frames;
  const char *described;
  const char *ffmpeg;
};

// Several rules show in these cases. The rate is reduced before it is stated: 60/2 becomes 30/1
// and 2500/100 becomes 25/1, while 30000/1001 stays as it is. The automatic matrix gives BT.601 at
// 640x360 and BT.709 at 1280x720 and 1920x1080. The RGB layouts name no matrix or range. A single
// frame is written as "1 frame".
const Case kCases[] = {
    {Options(VideoOut::kY4m), 640, 360, 30000, 1001, 300,
     "640x360 at 30000/1001 fps, yuv420p (Y4M, BT.601 limited range), 300 frames",
     "-f yuv4mpegpipe"},
    {Options(VideoOut::kY4m, Chroma::k444, MatrixChoice::kAuto, SampleRange::kFull), 1920, 1080, 60,
     2, 1, "1920x1080 at 30/1 fps, yuv444p (Y4M, BT.709 full range), 1 frame", "-f yuv4mpegpipe"},
    {Options(VideoOut::kRawBgr24), 352, 288, 2500, 100, 48,
     "352x288 at 25/1 fps, bgr24 (raw), 48 frames",
     "-f rawvideo -pix_fmt bgr24 -video_size 352x288 -framerate 25/1"},
    {Options(VideoOut::kRawRgb24), 67, 35, 24000, 1001, 7,
     "67x35 at 24000/1001 fps, rgb24 (raw), 7 frames",
     "-f rawvideo -pix_fmt rgb24 -video_size 67x35 -framerate 24000/1001"},
    {Options(VideoOut::kRawNv12, Chroma::k420, MatrixChoice::kBt709), 640, 480, 60000, 1001, 2,
     "640x480 at 60000/1001 fps, nv12 (raw, BT.709 limited range), 2 frames",
     "-f rawvideo -pix_fmt nv12 -video_size 640x480 -framerate 60000/1001 -colorspace bt709 "
     "-color_range tv"},
    {Options(VideoOut::kRawYuv420p, Chroma::k420, MatrixChoice::kAuto, SampleRange::kFull), 1280,
     720, 50, 1, 10, "1280x720 at 50/1 fps, yuv420p (raw, BT.709 full range), 10 frames",
     "-f rawvideo -pix_fmt yuv420p -video_size 1280x720 -framerate 50/1 -colorspace bt709 "
     "-color_range pc"},
};

TEST(StreamDescription, StatesSizeRateLayoutAndFrames) {
  for (const Case &c : kCases)
    EXPECT_EQ(DescribeStream(c.options, c.width, c.height, c.rate, c.scale, c.frames), c.described);
}

// Y4M carries its size, rate and layout in its own header, so ffmpeg needs only the format. Raw
// video needs the pixel format, size and rate. The raw YUV layouts also need the matrix and range,
// with limited range written as tv and full range as pc.
TEST(StreamDescription, GivesFfmpegWhatItCannotReadFromThePipe) {
  for (const Case &c : kCases)
    EXPECT_EQ(FfmpegInputOptions(c.options, c.width, c.height, c.rate, c.scale), c.ffmpeg);
}

}  // namespace
