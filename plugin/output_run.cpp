#include "output_run.h"

#include "codec_path.h"
#include "exchange_objects.h"
#include "messages.h"
#include "reference_avi_writer.h"

int32_t OpenExchange(OutputRun *run) {
  run->exchange = ExchangeServer();
  // Registering a codec file that is not there would fail only later, in
  // every application that opens it.
  if (!CodecFilePresent(codecPath)) {
    ShowWarning(kMessageCodecInstallFailed);
    return 0;
  }
  // Another host serving at this moment shares every name with this run:
  // going on would hijack its clients, and our teardown would remove its
  // registration.
  run->servingClaim = ClaimServingRun();
  if (!run->servingClaim) {
    ShowWarning(kMessageCodecInstallFailed);
    return 0;
  }
  if (!RegisterCodecs(&run->codecs, codecPath, otherCodecPath)) {
    ReleaseServingRun(run->servingClaim);
    run->servingClaim = nullptr;
    ShowWarning(kMessageCodecInstallFailed);
    return 0;
  }

  switch (CreateExchangeObjects(&run->exchange, run->shape)) {
    case ExchangeSetup::kReady:
      return 1;
    case ExchangeSetup::kRegionFailed:
      CloseExchange(run);
      ShowWarning(kMessageMappingFailed);
      return 0;
    case ExchangeSetup::kSignalsFailed:
      CloseExchange(run);
      ShowWarning(kMessageSyncObjectFailed);
      return 0;
  }
  return 0;
}

int32_t CloseExchange(OutputRun *run) {
  CloseExchangeObjects(&run->exchange);
  RemoveCodecs(&run->codecs);
  // Only now may another run start: its registration must outlive our removal.
  ReleaseServingRun(run->servingClaim);
  run->servingClaim = nullptr;
  return 1;
}

int32_t __cdecl RunOutput(OutputInfo *info) {
  OutputRun run;
  run.shape.width = info->width;
  run.shape.height = info->height;
  run.shape.frameCount = info->frameCount;
  run.shape.rate = info->rate;
  run.shape.scale = info->scale;
  run.shape.identity = NewRunIdentity();
  if (OpenExchange(&run) != 1) return 0;
  if (WriteReferenceAvi(info, run.shape.identity) != 1) {
    CloseExchange(&run);
    return 0;
  }
  while (info->abortRequested() != 1) {
    info->reportProgress(info->frameCount, info->frameCount);
    ServeFrameRequest(run.exchange, info->fetchVideo);
  }
  CloseExchange(&run);
  return 1;
}
