#include "avi_file_plan.h"

#include "audio_rules.h"
#include "avifile_formats.h"
#include "avifile_size.h"

namespace {

// The AVI 1.0 file's size, or -1 past the limit.
int64_t Avi1FileBytes(const OutputInfo &info) {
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
      if (sliceBytes < 0) return -1;
      bytes += AviChunkCost(sliceBytes);
    }
    first = end;
    if (bytes > aviLimits.avi1FileBytes) return -1;
  }
  return bytes;
}

}  // namespace

AviFilePlan PlanReferenceAvi(const OutputInfo &info, const RunIdentity &identity) {
  AviFilePlan plan;
  const int64_t avi1Bytes = Avi1FileBytes(info);
  if (avi1Bytes >= 0) {
    plan.form = AviForm::kAvi1;
    plan.bytes = avi1Bytes;
    return plan;
  }
  // A rate that wraps would describe a different stream than the one written.
  const bool hasAudio = (info.flags & kOutputHasAudio) != 0;
  if (hasAudio && !AudioRateFits(info.audioBlockSize, info.audioSampleRate)) return plan;
  plan.odml = PlanOdml(info, identity, aviLimits);
  if (!plan.odml.fits) return plan;
  plan.form = AviForm::kOpenDml;
  plan.bytes = plan.odml.bytes;
  return plan;
}
