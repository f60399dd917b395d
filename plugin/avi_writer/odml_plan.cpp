#include "odml_plan.h"

#include "audio_rules.h"

namespace {

OdmlStreams StreamsOf(const OutputInfo &info, const RunIdentity &identity) {
  OdmlStreams s;
  s.video = (info.flags & kOutputHasVideo) != 0;
  s.audio = (info.flags & kOutputHasAudio) != 0;
  s.width = info.width;
  s.height = info.height;
  s.videoInfo = VideoStreamInfo(info.width, info.height, info.rate, info.scale);
  s.videoFormat = VideoFormatOfRun(info.width, info.height, identity);
  s.audioInfo = AudioStreamInfo(info.audioBlockSize, info.audioSampleRate);
  s.audioFormat = AudioFormat(info.audioChannels, info.audioBlockSize, info.audioSampleRate);
  s.audioIndexRoom = 1;
  return s;
}

// Lays out the whole project as the writer will; the audio super index
// entries it needs, or -1 when the form cannot hold it.
int32_t LayOut(const OutputInfo &info, const OdmlShape &shape, const AviLimits &limits,
               OdmlLayout *layout) {
  if (!StartOdmlLayout(layout, shape, limits)) return -1;
  const int64_t piece = AudioPieceLimit(shape.blockSize, limits);
  for (int32_t frame = 0; frame < shape.frameCount; ++frame) {
    if (shape.video) PlaceToken(layout);
    if (!shape.audio) continue;
    for (int64_t rest = SliceBytes(info, frame); rest > 0; rest -= piece)
      PlaceAudioChunk(layout, rest < piece ? rest : piece);
  }
  return int32_t(layout->firstAudioChunks > 0) + layout->parts;
}

}  // namespace

int64_t SliceBytes(const OutputInfo &info, int32_t frame) {
  const int32_t first = AudioSliceBound(info.audioSampleCount, frame, info.frameCount);
  const int32_t end = AudioSliceBound(info.audioSampleCount, frame + 1, info.frameCount);
  return end > first ? int64_t(end - first) * info.audioBlockSize : 0;
}

OdmlPlan PlanOdml(const OutputInfo &info, const RunIdentity &identity, const AviLimits &limits) {
  OdmlPlan plan;
  plan.streams = StreamsOf(info, identity);
  plan.shape.video = plan.streams.video;
  plan.shape.audio = plan.streams.audio;
  plan.shape.frameCount = info.frameCount > 0 ? info.frameCount : 0;
  plan.shape.blockSize = info.audioBlockSize;
  // The super index's room moves the first RIFF's end, and so how many parts
  // follow: grown until the parts fit the room. It grows by whole parts and
  // the parts are bounded, so this ends.
  for (;;) {
    plan.shape.headerBytes = OdmlHeaderBytes(plan.streams);
    OdmlLayout layout;
    const int32_t entries = LayOut(info, plan.shape, limits, &layout);
    if (entries < 0) return plan;
    if (entries <= plan.streams.audioIndexRoom) {
      plan.fits = true;
      plan.bytes = OdmlFileEnd(layout);
      return plan;
    }
    plan.streams.audioIndexRoom = entries;
  }
}
