/*
 * Reports a finished decode and chooses the exit status. SummariseClientRun prints the counts and
 * the outputs written, then reports failed frames through ClientFail. A run that stopped serving
 * gets a final line from SayRunEnded, in Japanese or English by the user's language. That run's
 * own status then wins over the frame counts.
 */
#include "client_summary.h"

#include <cstdio>

#include "console_text.h"
#include "tool_language.h"

namespace {

// With 10 frames asked and 3 decoded before position 3, frame 3 did not come and notAsked is 10 -
// 3 - 1 = 6. status picks the wording: another run serving, or the run ended.
void SayRunEnded(const DecodeTally &tally, size_t asked, int status) {
  const ToolLanguage language = UserToolLanguage();
  const std::string frame = std::to_string(tally.endFrame);
  const std::string decoded = std::to_string(tally.decoded), total = std::to_string(asked);
  const std::string after = std::to_string(tally.notAsked), code = std::to_string(status);
  const bool otherRun = status == kClientOtherRun;
  if (language == ToolLanguage::kJapanese)
    WriteText(stderr, std::string("zvclient: ") + IncompleteWord(language) + u8"フレーム " + frame +
                          (otherRun ? u8" の時点で別の出力が始まっていました。"
                                    : u8" の時点で出力が終わっていました。") +
                          total + u8" フレームのうちデコードできたのは " + decoded +
                          u8" フレームで、フレーム " + frame + u8" は届かず、その後の " + after +
                          u8" フレームは要求していません（終了コード " + code + u8"）。\n");
  else
    WriteText(stderr, std::string("zvclient: ") + IncompleteWord(language) +
                          (otherRun ? " another run was serving at frame "
                                    : " the run had ended at frame ") +
                          frame + ": " + decoded + " of " + total + " frame(s) decoded; frame " +
                          frame + " did not come and the " + after +
                          " after it were not asked for (exit status " + code + ")\n");
}

}  // namespace

int ClientFail(const std::string &message, int status) {
  WriteText(stderr, "zvclient: " + message + "\n");
  return status;
}

int SummariseClientRun(const ClientOptions &options, const DecodeTally &tally,
                       const ClientOutputs &outputs, size_t asked) {
  // A zero time gives 0 fps instead of dividing by zero; for example, 50 frames in 2.0 s print
  // 25.0.
  const double fps = tally.seconds > 0 ? double(tally.decoded) / tally.seconds : 0;
  std::printf("  decoded %zu frame(s), %zu failed, in %.3f s: %.1f frames per second\n",
              tally.decoded, tally.failed, tally.seconds, fps);
  if (options.verify)
    std::printf("  verified against the demo pattern: %zu right, %zu wrong\n",
                tally.decoded - tally.wrong, tally.wrong);
  if (outputs.bmpWritten)
    WriteText(stdout, "  wrote " + std::to_string(outputs.bmpWritten) + " BMP file(s) to " +
                          options.bmpFolder + "\n");
  // cells fill only when a sheet was opened, and this runs after FinishClientOutputs succeeded.
  if (!outputs.cells.empty())
    WriteText(stdout, "  wrote a contact sheet of " + std::to_string(outputs.cells.size()) +
                          " frame(s) to " + options.sheetFile + "\n");
  // This line depends on the option, not the count, so a raw file that got no images still reports
  // zero.
  if (!options.rawFile.empty())
    WriteText(stdout, "  wrote " + std::to_string(outputs.imagesWritten) + " " +
                          options.format->name + " image(s) of " +
                          std::to_string(outputs.imageBytes) + " bytes to " + options.rawFile +
                          "\n");
  std::fflush(stdout);
  // ClientFail's return is dropped here; the status is chosen below.
  if (tally.failed)
    ClientFail(std::to_string(tally.failed) + " frame(s) were not decoded", kClientFramesFailed);
  // A run that stopped serving returns its own status, not kClientFramesFailed, even if frames
  // also failed.
  if (tally.runEnded) {
    SayRunEnded(tally, asked, tally.endStatus);
    return tally.endStatus;
  }
  return tally.failed || tally.wrong ? kClientFramesFailed : kClientDone;
}
