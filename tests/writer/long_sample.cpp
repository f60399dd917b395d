// long_sample PATH CHANNELS SAMPLE_RATE FRAMES
// Writes the reference AVI of a demo project in the OpenDML form with RIFFs of
// 2 MiB, for readers on the Linux side to take apart. Exit status 0 when the
// writer completed the file; a box it would show is printed instead.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "avi_limits.h"
#include "avifile_calls.h"
#include "messages.h"
#include "reference_avi_writer.h"
#include "writer_host.h"

namespace {

void PrintWarning(const Warning &warning) {
  std::fprintf(stderr, "box: %ls\n", UserWarningText(warning).c_str());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: long_sample PATH CHANNELS SAMPLE_RATE FRAMES\n");
    return 2;
  }
  aviLimits = {int64_t(4) << 20, int64_t(2) << 20, int64_t(64) << 10};
  aviFileCalls.showWarning = PrintWarning;
  const int channels = std::atoi(argv[2]);
  OutputInfo project =
      DemoOutput(kOutputHasVideo | kOutputHasAudio, std::atoi(argv[4]), 0, argv[1]);
  project.audioChannels = uint32_t(channels);
  project.audioBlockSize = uint32_t(2 * channels);
  project.audioSampleRate = uint32_t(std::atoi(argv[3]));
  project.audioSampleCount =
      int32_t(int64_t(project.frameCount) * project.scale * project.audioSampleRate / project.rate);
  WriterHost host(project, {});
  return WriteReferenceAvi(host.info()) == 1 ? 0 : 1;
}
