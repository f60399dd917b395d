/*
 * Builds the stream line for standard error and ffmpeg's input options. Both take the pixel
 * layout, the reduced frame rate and, for YUV outputs, the matrix and range from the same options,
 * so they cannot disagree.
 */
#include "stream_description.h"

namespace {

// Euclid's algorithm: 60000 and 2002 step through remainders 1942, 60, 22, 16, 6, 4, 2, 0 and give
// 2, so ReducedRate makes 30000/1001.
uint32_t CommonDivisor(uint32_t a, uint32_t b) {
  while (b) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// ffmpeg's name of the pixel layout on the pipe.
const char *PixelLayout(const PipeOptions &options) {
  switch (options.video) {
    case VideoOut::kRawBgr24:
      return "bgr24";
    case VideoOut::kRawRgb24:
      return "rgb24";
    case VideoOut::kRawNv12:
      return "nv12";
    case VideoOut::kRawYuv420p:
      return "yuv420p";
    case VideoOut::kY4m:
      break;
  }
  // Y4M's layout follows --chroma; the raw YUV formats are always 4:2:0.
  return options.chroma == Chroma::k444   ? "yuv444p"
         : options.chroma == Chroma::k422 ? "yuv422p"
                                          : "yuv420p";
}

bool IsRgb(VideoOut video) {
  return video == VideoOut::kRawBgr24 || video == VideoOut::kRawRgb24;
}

std::string Size(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::string ReducedRate(uint32_t rate, uint32_t scale, const char *between) {
  const uint32_t divisor = CommonDivisor(rate, scale);
  return std::to_string(rate / divisor) + between + std::to_string(scale / divisor);
}

std::string DescribeStream(const PipeOptions &options, int32_t width, int32_t height, uint32_t rate,
                           uint32_t scale, int32_t frames) {
  const std::string container = options.video == VideoOut::kY4m ? "Y4M" : "raw";
  std::string colour;
  // With --matrix 601 and the default range at 640x360 and 300 frames: "640x360 at 30000/1001 fps,
  // yuv420p (Y4M, BT.601 limited range), 300 frames".
  if (!IsRgb(options.video))
    colour = std::string(", ") +
             (ChosenMatrix(options.matrix, height) == Matrix::kBt709 ? "BT.709" : "BT.601") +
             (options.range == SampleRange::kFull ? " full range" : " limited range");
  return Size(width, height) + " at " + ReducedRate(rate, scale, "/") + " fps, " +
         PixelLayout(options) + " (" + container + colour + "), " + std::to_string(frames) +
         (frames == 1 ? " frame" : " frames");
}

std::string FfmpegInputOptions(const PipeOptions &options, int32_t width, int32_t height,
                               uint32_t rate, uint32_t scale) {
  // Y4M's own header carries size, rate and chroma; for raw YUV, BT.601 is named smpte170m and the
  // range pc or tv.
  if (options.video == VideoOut::kY4m) return "-f yuv4mpegpipe";
  std::string text = std::string("-f rawvideo -pix_fmt ") + PixelLayout(options) + " -video_size " +
                     Size(width, height) + " -framerate " + ReducedRate(rate, scale, "/");
  if (!IsRgb(options.video))
    text += std::string(" -colorspace ") +
            (ChosenMatrix(options.matrix, height) == Matrix::kBt709 ? "bt709" : "smpte170m") +
            " -color_range " + (options.range == SampleRange::kFull ? "pc" : "tv");
  return text;
}
