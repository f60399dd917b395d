#include "frame_source.h"

#include "exchange.h"
#include "frame_image.h"

SourceCheck OpenFrameSource(const ReferenceAvi &avi, FrameSource *source) {
  *source = FrameSource();
  source->imageBytes = FrameImageSize(avi.width, avi.height);
  source->objects = OpenExchangeObjects();
  if (!source->objects.complete()) return SourceCheck::kNoRun;
  const ExchangeGuard *guard = UsableGuard(source->objects.guard);
  if (!guard) return SourceCheck::kUnguardedRun;
  if (!guard->serving) return SourceCheck::kNoRun;
  source->runImageBytes = guard->frameImageSize;
  source->runFrameCount = guard->frameCount;
  if (source->runImageBytes != source->imageBytes || source->runFrameCount != avi.frameCount())
    return SourceCheck::kOtherRun;
  return SourceCheck::kReady;
}

void CloseFrameSource(FrameSource *source) {
  CloseExchangeObjects(&source->objects);
}

bool FetchFrame(const FrameSource &source, int32_t token, uint8_t *image) {
  uint8_t request[4];
  WriteFrameToken(request, token);
  return RequestFrame(source.objects, request, image, source.imageBytes) == kFrameDelivered;
}
