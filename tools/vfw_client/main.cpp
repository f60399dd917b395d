// zvclient: decodes frames of an AVI file through Video for Windows, as an
// encoder or player would, in the output format it is told, and writes them
// as BMP files or raw images or checks them against the demo project's
// pattern.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client_options.h"
#include "client_outputs.h"
#include "client_summary.h"
#include "colour_settings.h"
#include "console_text.h"
#include "decode_loop.h"
#include "demo_check.h"
#include "frame_decoder.h"
#include "frame_list.h"
#include "serving_check.h"
#include "sheet_layout.h"
#include "video_source.h"

namespace {

// Lists up to this long (the guide's check) end before a progress line helps.
constexpr size_t kQuietListLength = 8;

// Created here if the host has not made it yet, so the order of the two
// starts does not matter.
bool WaitForEvent(const std::string &name, DWORD seconds) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Widen(name).c_str());
  if (!event) return false;
  const bool set = WaitForSingleObject(event, seconds * 1000) == WAIT_OBJECT_0;
  CloseHandle(event);
  return set;
}

// The AVI, its frame list and whether a run serves it; prints what it found.
int OpenSource(const ClientOptions &options, VideoSource *source, std::vector<int32_t> *frames) {
  std::string error;
  if (!OpenVideoSource(Widen(options.aviPath).c_str(), source, &error))
    return ClientFail(options.aviPath + ": " + error, kClientUsage);
  const BITMAPINFOHEADER &format = *source->header();
  const int32_t frameCount = AVIStreamLength(source->stream);
  WriteText(stdout, "opened " + options.aviPath + "\n");
  std::printf("  video: %ldx%ld, %ld frames at %.3f fps, compression %s\n", long(format.biWidth),
              long(format.biHeight), long(frameCount),
              source->info.dwScale ? double(source->info.dwRate) / source->info.dwScale : 0.0,
              FourCCText(format.biCompression).c_str());
  if (!ParseFrameList(options.frames, frameCount, frames, &error))
    return ClientFail("--frames " + options.frames + ": " + error, kClientUsage);
  const ClientExit served = CheckServed(*source, &error);
  if (served != kClientDone) return ClientFail(options.aviPath + ": " + error, served);
  return kClientDone;
}

// The frames to decode: the whole list, or only those the sheet shows.
std::vector<int32_t> FramesToDecode(const ClientOptions &options,
                                    const std::vector<int32_t> &listed) {
  if (EveryFrameNeeded(options)) {
    if (!options.sheetFile.empty() && listed.size() > size_t(kSheetCells))
      std::printf("  the sheet shows %d of the %zu frames, spread evenly\n", kSheetCells,
                  listed.size());
    return listed;
  }
  std::vector<int32_t> shown;
  for (size_t position : SheetPicks(listed.size())) shown.push_back(listed[position]);
  if (shown.size() < listed.size())
    std::printf("  the sheet shows %zu of the %zu frames, spread evenly: only those are decoded\n",
                shown.size(), listed.size());
  return shown;
}

int Run(const ClientOptions &options) {
  if (!options.waitEvent.empty() && !WaitForEvent(options.waitEvent, options.waitSeconds))
    return ClientFail("the event \"" + options.waitEvent + "\" was not set in time", kClientUsage);

  VideoSource source;
  std::vector<int32_t> listed;
  int status = OpenSource(options, &source, &listed);
  if (status != kClientDone) {
    CloseVideoSource(&source);
    return status;
  }
  const BITMAPINFOHEADER format = *source.header();
  const std::vector<int32_t> frames = FramesToDecode(options, listed);

  FrameDecoder decoder;
  ClientOutputs outputs;
  std::string error;
  if (!OpenFrameDecoder(source, options.path, *options.format, &decoder, &error)) {
    CloseFrameDecoder(&decoder);
    CloseVideoSource(&source);
    return ClientFail(options.aviPath + ": " + error, kClientUsage);
  }
  if (!OpenClientOutputs(options, format.biWidth, format.biHeight,
                         size_t(decoder.output.biSizeImage), frames.size(), &outputs, &error)) {
    AbandonClientOutputs(&outputs);
    CloseFrameDecoder(&decoder);
    CloseVideoSource(&source);
    return ClientFail(error, kClientUsage);
  }
  std::printf("  decoding %zu frame(s) to %s through %s\n", frames.size(), options.format->name,
              options.path == DecodePath::GetFrame
                  ? "AVIStreamGetFrame, each confirmed by ICDecompress"
                  : "ICDecompress");
  std::unique_ptr<DemoCheck> check;
  if (options.verify)
    check = std::make_unique<DemoCheck>(MakeDemoCheck(
        *options.format, RulesFromEnvironment(format.biHeight), format.biWidth, format.biHeight));
  // Drawn in place, so on a console only: a file or pipe would keep every redraw.
  const bool progress = frames.size() > kQuietListLength && IsConsole(stderr);
  const DecodeTally tally = DecodeFrames(source, decoder, frames, check.get(), &outputs, progress);
  CloseFrameDecoder(&decoder);
  CloseVideoSource(&source);
  if (!tally.writeError.empty()) {
    AbandonClientOutputs(&outputs);
    return ClientFail(tally.writeError, kClientUsage);
  }
  if (!FinishClientOutputs(&outputs, frames, &error)) {
    AbandonClientOutputs(&outputs);
    return ClientFail(error, kClientUsage);
  }
  return SummariseClientRun(options, tally, outputs, frames.size());
}

}  // namespace

int main() {
  ClientOptions options;
  std::string error;
  if (!ParseClientOptions(CommandLineArguments(), &options, &error))
    return ClientFail(error, kClientUsage);
  if (options.help) {
    std::fputs(kClientHelp, stdout);
    return kClientDone;
  }
  AVIFileInit();
  const int status = Run(options);
  AVIFileExit();
  if (!options.doneEvent.empty()) {
    // The decoders are closed by now, so whoever waits may tear down.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Widen(options.doneEvent).c_str());
    if (event) {
      SetEvent(event);
      CloseHandle(event);
    }
  }
  std::fflush(stdout);
  return status;
}
