#include "frame_source.h"

#include "exchange_objects.h"
#include "frame_image.h"

SourceCheck OpenFrameSource(const ReferenceAvi &avi, FrameSource *source) {
  *source = FrameSource();
  source->imageBytes = FrameImageSize(avi.width, avi.height);
  source->stream.width = avi.width;
  source->stream.height = avi.height;
  source->stream.frameCount = avi.frameCount();
  source->stream.rate = avi.rate;
  source->stream.scale = avi.scale;
  source->objects = OpenExchangeObjects();
  if (!source->objects.complete()) return SourceCheck::kNoRun;
  const ExchangeGuard *guard = UsableGuard(source->objects.guardView);
  if (!guard) return SourceCheck::kUnguardedRun;
  const int32_t stamp = guard->serving;
  if (!stamp) return SourceCheck::kNoRun;
  source->runImageBytes = guard->frameImageSize;
  source->runFrameCount = guard->frameCount;
  // A run of this build states its shape and rate; an earlier one only the
  // byte count of its frames.
  RunShape run;
  const bool same = ShapeOfRun(guard, stamp, &run)
                        ? run.width == avi.width && run.height == avi.height &&
                              run.frameCount == avi.frameCount() && run.rate == avi.rate &&
                              run.scale == avi.scale
                        : source->runImageBytes == source->imageBytes &&
                              source->runFrameCount == avi.frameCount();
  return same ? SourceCheck::kReady : SourceCheck::kOtherRun;
}

void CloseFrameSource(FrameSource *source) {
  CloseExchangeObjects(&source->objects);
}

bool FetchFrame(const FrameSource &source, int32_t token, const FrameSink &sink) {
  FrameRequest request;
  request.frame = token;
  request.stream = source.stream;
  return RequestFrame(source.objects, request, sink) == kFrameDelivered;
}
