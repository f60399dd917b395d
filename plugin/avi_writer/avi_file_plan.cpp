#include "avi_file_plan.h"

#include "audio_rules.h"
#include "avifile_formats.h"
#include "avifile_size.h"

bool ReferenceAviFits(const OutputInfo &info) {
  const bool hasVideo = (info.flags & kOutputHasVideo) != 0;
  const bool hasAudio = (info.flags & kOutputHasAudio) != 0;
  int64_t bytes = kAviFileOverhead;
  int32_t first = 0;
  for (int32_t frame = 0; frame < info.frameCount; ++frame) {
    if (hasVideo) bytes += AviChunkCost(sizeof frame);
    const int32_t end =
        hasAudio ? AudioSliceBound(info.audioSampleCount, frame + 1, info.frameCount) : first;
    // A slice that runs backwards is the host's to answer; the writer judges
    // what it delivers.
    if (end > first) {
      const int32_t sliceBytes = AudioByteCount(end - first, info.audioBlockSize);
      if (sliceBytes < 0) return false;
      bytes += AviChunkCost(sliceBytes);
    }
    first = end;
    if (bytes > kAviFileLimit) return false;
  }
  return true;
}
