/*
 * Encodes each demo frame once with an encoder built from the pipe options and size, and maps a
 * format name to those options.
 */
#include "prepared_output.h"

#include "demo_project.h"
#include "frame_image.h"

PreparedOutput PrepareOutput(const PipeOptions &options, int32_t width, int32_t height,
                             int32_t count) {
  PreparedOutput prepared;
  FrameEncoder encoder = MakeFrameEncoder(options, width, height, 30000, 1001);
  prepared.streamHeader = encoder.streamHeader;
  // One image buffer is reused for every render, while each encoded frame keeps its own buffer of
  // frameBytes.
  std::vector<uint8_t> image(size_t(FrameImageSize(width, height)));
  for (int32_t i = 0; i < count; ++i) {
    RenderDemoFrame(i, width, height, image.data());
    prepared.frames.emplace_back(size_t(encoder.frameBytes));
    EncodeFrame(encoder, image.data(), prepared.frames.back().data());
  }
  return prepared;
}

bool FormatOptions(const std::string &name, PipeOptions *options) {
  *options = PipeOptions();
  if (name == "raw") {
    options->video = VideoOut::kRawBgr24;
    return true;
  }
  const struct {
    const char *name;
    Chroma chroma;
  } formats[] = {{"y4m420", Chroma::k420}, {"y4m422", Chroma::k422}, {"y4m444", Chroma::k444}};
  for (const auto &f : formats)
    if (name == f.name) {
      options->chroma = f.chroma;
      return true;
    }
  return false;
}
