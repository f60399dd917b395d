/*
 * Checks, before any frame is requested, that the run serving through the exchange serves the
 * video the reference AVI describes. OpenFrameSource fills the description from the AVI, asks the
 * guard record, and maps its verdict onto SourceCheck. FetchFrame then requests each frame by
 * token, with that description attached.
 */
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
  source->stream.identity = avi.identity;
  source->objects = OpenExchangeObjects();
  StampedRun run;
  const StreamServed served = CheckStreamServed(source->objects, source->stream, &run);
  // The guard's figures are kept whatever the verdict, so a refusal can quote them.
  source->runImageBytes = run.frameImageSize;
  source->runFrameCount = run.frameCount;
  source->otherRunOnly = served == StreamServed::kOtherRunOfTheStream;
  switch (served) {
    case StreamServed::kServed:
      return SourceCheck::kReady;
    case StreamServed::kNoRun:
      return SourceCheck::kNoRun;
    case StreamServed::kUnguarded:
      return SourceCheck::kUnguardedRun;
    case StreamServed::kOtherRun:
    case StreamServed::kOtherRunOfTheStream:
      break;
  }
  // Both kinds of other run become kOtherRun. otherRunOnly still tells them apart for the message.
  return SourceCheck::kOtherRun;
}

void CloseFrameSource(FrameSource *source) {
  CloseExchangeObjects(&source->objects);
}

bool FetchFrame(FrameSource &source, int32_t token, const FrameSink &sink) {
  FrameRequest request;
  request.frame = token;
  request.stream = source.stream;
  return RequestFrame(source.objects, request, sink) == kFrameDelivered;
}
