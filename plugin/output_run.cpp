#include "output_run.h"

#include "codec_path.h"
#include "exchange_objects.h"
#include "frame_image.h"
#include "messages.h"
#include "notice_box.h"
#include "reference_avi_writer.h"
#include "serving_window.h"

namespace {

Warning WarningOf(Cause cause) {
  Warning warning;
  warning.cause = cause;
  return warning;
}

std::wstring FolderOf(const std::wstring &path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(0, slash);
}

// Another host serving at this moment shares every name with this run:
// going on would hijack its clients, and our teardown would remove its
// registration.
int32_t ClaimRun(OutputRun *run) {
  run->servingClaim = ClaimServingRun();
  if (run->servingClaim) return 1;
  ShowWarning(WarningOf(Cause::kAnotherOutputServing));
  return 0;
}

// Registering a codec file that is not there would fail only later, in
// every application that opens it.
int32_t RegisterRunCodecs(OutputRun *run) {
  if (RegisterCodecs(&run->codecs, codecPath, otherCodecPath) != OwnCodecResult::kNoCodecFile)
    return 1;
  ReleaseServingRun(run->servingClaim);
  run->servingClaim = nullptr;
  Warning warning = WarningOf(Cause::kCodecFileMissing);
  warning.file = FromAnsiCodePage(codecPath);
  ShowWarning(warning);
  return 0;
}

int32_t CreateRunObjects(OutputRun *run) {
  switch (CreateExchangeObjects(&run->exchange, run->shape)) {
    case ExchangeSetup::kReady:
      return 1;
    case ExchangeSetup::kRegionFailed: {
      CloseExchange(run);
      Warning warning = WarningOf(Cause::kMappingFailed);
      warning.width = run->shape.width;
      warning.height = run->shape.height;
      // Unwrapped: a frame too large for the exchange is shown as it is.
      warning.frameBytes = UnwrappedFrameImageSize(run->shape.width, run->shape.height);
      ShowWarning(warning);
      return 0;
    }
    case ExchangeSetup::kSignalsFailed:
      CloseExchange(run);
      ShowWarning(WarningOf(Cause::kSyncObjectsFailed));
      return 0;
  }
  return 0;
}

}  // namespace

int32_t OpenExchange(OutputRun *run) {
  run->exchange = ExchangeServer();
  if (ClaimRun(run) != 1 || RegisterRunCodecs(run) != 1) return 0;
  return CreateRunObjects(run);
}

void CloseExchange(OutputRun *run) {
  EndNotice(&run->notice);
  EndServingWindow(&run->window);
  CloseExchangeObjects(&run->exchange);
  RemoveCodecs(&run->codecs);
  // Only now may another run start: its registration must outlive our removal.
  ReleaseServingRun(run->servingClaim);
  run->servingClaim = nullptr;
}

int32_t RunOutputIn(OutputRun *run, OutputInfo *info) {
  run->shape.width = info->width;
  run->shape.height = info->height;
  run->shape.frameCount = info->frameCount;
  run->shape.rate = info->rate;
  run->shape.scale = info->scale;
  run->shape.identity = NewRunIdentity();
  if (OpenExchange(run) != 1) return 0;
  if (WriteReferenceAvi(info, run->shape.identity) != 1) {
    CloseExchange(run);
    return 0;
  }
  // Told only now, when the AVI is there and the frames can be had: the box
  // stays up beside the serving loop, which it does not hold up.
  if (run->codecs.own == OwnCodecResult::kRefused) {
    StartNotice(&run->notice, WarningOf(Cause::kRegistrationRefused));
  } else if (CodecFolderUnnamable(run->codecs)) {
    Warning warning = WarningOf(Cause::kCodecFolderUnnamable);
    warning.file = FolderOf(FromAnsiCodePage(codecPath));
    StartNotice(&run->notice, warning);
  }
  run->exchange.tally = &run->tally;
  StartServingWindow(&run->window, FromAnsiCodePage(info->outputPath), info->frameCount,
                     &run->tally);
  // The window's Stop ends the run as the host's abort does, at the next turn.
  while (info->abortRequested() != 1 && !StopPressed(run->window)) {
    info->reportProgress(info->frameCount, info->frameCount);
    ServeFrameRequest(run->exchange, info->fetchVideo);
  }
  CloseExchange(run);
  return 1;
}

int32_t __cdecl RunOutput(OutputInfo *info) {
  OutputRun run;
  return RunOutputIn(&run, info);
}
