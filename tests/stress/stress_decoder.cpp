/*
 * Wraps one Video for Windows decompressor for one thread. The constructor opens it by the
 * source's handler and begins decompression from the token format to the frame image format.
 * decode runs one call and classifies the result, and the destructor ends decompression and closes
 * the codec. Each decode first fills the image with the canary, so a success that leaves the
 * buffer untouched or black matches no frame.
 */
#include "stress_decoder.h"

#include <algorithm>

#include "demo_project.h"
#include "frame_formats.h"

namespace {

// No demo frame is a single byte value throughout: its pattern changes along
// every row. A success that leaves the canary, or black, is a wrong frame.
constexpr uint8_t kCanary = 0xA5;

}  // namespace

StressDecoder::StressDecoder(const StressSource &source, int32_t testFrames)
    : source_(source), input_(source.input) {
  // A nonzero id makes holds and which check the test project's frames. The project spans one
  // frame per token.
  project_.id = testFrames;
  project_.width = input_.biWidth;
  project_.height = input_.biHeight;
  project_.frameCount = int32_t(source.tokens.size());
  output_ = FrameImageFormat(input_.biWidth, input_.biHeight);
  image_.resize(output_.biSizeImage);
  codec_ = ICOpen(ICTYPE_VIDEO, source.handler, ICMODE_DECOMPRESS);
  // A decompressor that opens but refuses the formats is closed and left null, so opened() reports
  // false.
  if (codec_ && ICDecompressBegin(codec_, &input_, &output_) != ICERR_OK) {
    ICClose(codec_);
    codec_ = nullptr;
  }
}

StressDecoder::~StressDecoder() {
  if (!codec_) return;
  ICDecompressEnd(codec_);
  ICClose(codec_);
}

FrameOutcome StressDecoder::decode(int32_t frame, int32_t *found) {
  std::fill(image_.begin(), image_.end(), kCanary);
  int32_t token = source_.tokens[size_t(frame)];
  // The compressed chunk is just the four-byte token.
  input_.biSizeImage = sizeof token;
  const bool failed = ICDecompress(codec_, 0, &input_, &token, &output_, image_.data()) != ICERR_OK;
  const bool black = std::all_of(image_.begin(), image_.end(), [](uint8_t b) { return b == 0; });
  // An error that left the buffer black is a frame not had. An error that left the canary or
  // anything else is Failed.
  if (failed) return black ? FrameOutcome::NoImage : FrameOutcome::Failed;
  if (holds(frame)) return FrameOutcome::Served;
  *found = which();
  return FrameOutcome::Wrong;
}

bool StressDecoder::holds(int32_t frame) const {
  if (project_.id) return IsTestFrame(project_, frame, image_.data());
  return IsDemoFrame(image_.data(), frame, output_.biWidth, output_.biHeight);
}

// The frame the image shows, for the report; -1: none.
int32_t StressDecoder::which() const {
  // With demo frames, IsDemoFrame names the index itself. Test frames are tried one by one, up to
  // frameCount checks.
  if (!project_.id) {
    int32_t found = -1;
    IsDemoFrame(image_.data(), -1, output_.biWidth, output_.biHeight, &found);
    return found;
  }
  for (int32_t frame = 0; frame < project_.frameCount; ++frame)
    if (IsTestFrame(project_, frame, image_.data())) return frame;
  return -1;
}
