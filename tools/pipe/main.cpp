// zvpipe: the frames of a serving run on standard output, for an encoder
// that reads a pipe (YUV4MPEG2 or raw 24-bit), and its audio as a WAV file.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "console_text.h"
#include "frame_encoder.h"
#include "frame_source.h"
#include "output_file.h"
#include "output_pipe.h"
#include "pipe_exit.h"
#include "pipe_options.h"
#include "progress_line.h"
#include "reference_avi.h"
#include "send_frames.h"
#include "stream_description.h"
#include "system_reason.h"
#include "tool_language.h"
#include "wav_file.h"

namespace {

// Paths in the message are UTF-8 and reach the user as they are named.
int Say(int code, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  // With no buffer, vsnprintf only measures the text. The arguments were copied first because one
  // call uses up a va_list.
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // One byte more for the terminating zero that vsnprintf writes, dropped again after. A negative
  // length (an encoding error) gives an empty message.
  std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.resize(text.size() - 1);
  WriteText(stderr, "zvpipe: " + text + "\n");
  // Returning the code lets a caller report a failure and return its exit code in one statement.
  return code;
}

// The frames to send, from the options and the file; false when they lie
// outside it.
bool ChooseFrames(const PipeOptions &options, const ReferenceAvi &avi, int32_t *count,
                  std::string *error) {
  const int32_t frames = avi.frameCount();
  // Refused on its own, so the message below never speaks of a last frame -1.
  if (frames == 0) {
    *error = options.aviPath + " holds no frames";
    return false;
  }
  if (options.start >= frames) {
    *error = "--start " + std::to_string(options.start) + " lies beyond the last frame " +
             std::to_string(frames - 1);
    return false;
  }
  *count = options.count < 0 ? frames - options.start : options.count;
  // Compared with what remains after start, so start plus count is never formed and cannot
  // overflow.
  if (*count > frames - options.start) {
    *error = "--count " + std::to_string(options.count) + " from frame " +
             std::to_string(options.start) + " runs past the last frame " +
             std::to_string(frames - 1);
    return false;
  }
  return true;
}

int RefuseSource(SourceCheck check, const ReferenceAvi &avi, const FrameSource &source,
                 const std::string &path) {
  switch (check) {
    case SourceCheck::kNoRun:
      return Say(kExitNoRun, "no run is serving: start the output in the host first");
    case SourceCheck::kUnguardedRun:
      return Say(kExitNoRun,
                 "the serving run has no guard record (an older Zelvanoor), so it cannot be "
                 "told whether %s belongs to it",
                 path.c_str());
    default:
      // The size, length and rate match here, so figures would show no difference. The message
      // names the other output instead.
      if (source.otherRunOnly)
        return Say(kExitOtherRun,
                   "%s was written by another run: the serving run has the same size, length "
                   "and rate, but another output wrote this file; output the project again "
                   "and use the file that output writes",
                   path.c_str());
      // Puts the file's figures and the run's figures side by side, so the mismatch shows.
      return Say(kExitOtherRun,
                 "%s belongs to another run: it has %ld frames of %ld x %ld (%ld bytes each), "
                 "the serving run %ld frames of %ld bytes",
                 path.c_str(), long(avi.frameCount()), long(avi.width), long(avi.height),
                 long(source.imageBytes), long(source.runFrameCount), long(source.runImageBytes));
  }
}

int ReportEnd(SendEnd end, const SendRun &run, const OutputPipe &pipe) {
  switch (end) {
    case SendEnd::kDone:
      return kExitDone;
    case SendEnd::kHostStopped:
      return Say(kExitHostStopped,
                 "the host stopped serving at frame %ld: it was not delivered; the %ld frames "
                 "before it went out",
                 long(run.endFrame), long(run.framesOut));
    case SendEnd::kReaderClosed:
      return Say(kExitReaderClosed, "the reader closed the pipe after %ld frames; stopped",
                 long(run.framesOut));
    case SendEnd::kNoThread:
      return Say(kExitOutputFailed, "cannot start the thread that fetches the frames");
    default:
      // Any other end is a failed write of standard output, and its Windows reason comes from the
      // pipe's last error.
      return Say(kExitOutputFailed, "writing standard output failed after %ld frames: %s",
                 long(run.framesOut), SystemReason(pipe.lastError).c_str());
  }
}

// The last words after frames stopped short, so that they are not lost among
// the encoder's: an encoder that saw its input end makes a file that looks
// finished.
void SayIncomplete(int code, const SendRun &run) {
  const std::string sent = std::to_string(run.framesOut), total = std::to_string(run.count);
  const ToolLanguage language = UserToolLanguage();
  // WriteText sends UTF-8 to a console as UTF-16, so the Japanese text shows whatever the code
  // page.
  if (language == ToolLanguage::kJapanese)
    WriteText(stderr, std::string("zvpipe: ") + IncompleteWord(language) + total +
                          u8" フレームのうち " + sent +
                          u8" フレームしか送られていません。出力したファイルは途中で終わっています"
                          u8"（終了コード " +
                          std::to_string(code) + u8"）。\n");
  else
    WriteText(stderr, std::string("zvpipe: ") + IncompleteWord(language) + " only " + sent +
                          " of " + total +
                          " frames went out; the encoder's output ends there (exit code " +
                          std::to_string(code) + ")\n");
}

// The WAV file's progress on standard error, a few times a second: it can
// take minutes before the first frame goes out.
struct WavLine {
  DWORD drawnAt = 0;
  bool anyDrawn = false;
};

void ShowWavProgress(void *context, int64_t written, int64_t total) {
  WavLine *line = static_cast<WavLine *>(context);
  const DWORD now = GetTickCount();
  // Redraws at most every 250 ms. The first call and the one where written reaches total always
  // draw. Unsigned tick subtraction stays right when the counter wraps.
  if (written < total && line->anyDrawn && now - line->drawnAt < 250) return;
  line->drawnAt = now;
  line->anyDrawn = true;
  std::fprintf(stderr, "\rzvpipe: writing the WAV file: %.1f of %.1f MB ", written / 1048576.0,
               total / 1048576.0);
  std::fflush(stderr);
}

// After a run that ended early: how far the WAV file, written whole before
// the first frame, reaches past the frames that went out.
void NoteAudioAgainstFrames(const ReferenceAvi &avi, AudioSpan audio, const PipeOptions &options,
                            const SendRun &run) {
  const double audioSeconds = AudioSeconds(avi, audio.bytes);
  // Frames to seconds: 150 frames at 30000/1001 gives 150 * 1001 / 30000 = 5.005 s.
  const double frameSeconds = double(run.framesOut) * avi.scale / avi.rate;
  Say(0,
      "%s holds %.3f s of audio, for frames %ld to %ld; %ld frames (%.3f s) went out, so the "
      "audio runs %.3f s past the last frame sent",
      options.wavPath.c_str(), audioSeconds, long(options.start),
      long(options.start + run.count - 1), long(run.framesOut), frameSeconds,
      audioSeconds - frameSeconds);
}

}  // namespace

int main() {
  // The arguments as typed, so that a path in any script survives the ANSI
  // code page.
  const std::vector<std::string> typed = CommandLineArguments();
  // Only the arguments after the program's name go to the parser, still in UTF-8.
  std::vector<const char *> arguments;
  for (size_t i = 1; i < typed.size(); ++i) arguments.push_back(typed[i].c_str());
  PipeOptions options;
  std::string error;
  if (!ParsePipeOptions(int(arguments.size()), arguments.data(), &options, &error))
    return Say(kExitUsage, "%s (zvpipe --help lists the options)", error.c_str());
  // Help is answered before the AVI is read or any run is asked.
  if (options.help) {
    std::fputs(kPipeUsage, stdout);
    return kExitDone;
  }

  ReferenceAvi avi;
  int32_t count = 0;
  if (!ReadReferenceAvi(options.aviPath, &avi, &error) ||
      !ChooseFrames(options, avi, &count, &error))
    return Say(kExitUsage, "%s", error.c_str());
  // Checked before anything is written, so an AVI without audio fails before any work.
  if (!options.wavPath.empty() && !avi.hasAudio())
    return Say(kExitUsage, "%s has no audio for --wav", options.aviPath.c_str());
  // Printing the encoder's input options needs only the AVI. It returns before standard output is
  // checked, so it works on a console.
  if (options.printFfmpegInput) {
    WriteText(stdout,
              FfmpegInputOptions(options, avi.width, avi.height, avi.rate, avi.scale) + "\n");
    return kExitDone;
  }
  OutputPipe pipe;
  // Checked before the exchange is opened, so this misuse is told even when no run is serving.
  if (!OpenOutputPipe(&pipe))
    return Say(kExitUsage, "standard output is a console: send it into an encoder or a file");

  FrameSource source;
  const SourceCheck check = OpenFrameSource(avi, &source);
  // The source is closed before the refusal, but its fields stay readable for the message.
  if (check != SourceCheck::kReady) {
    CloseFrameSource(&source);
    return RefuseSource(check, avi, source, options.aviPath);
  }
  if (!options.quiet)
    Say(0, "%s",
        DescribeStream(options, avi.width, avi.height, avi.rate, avi.scale, count).c_str());
  const AudioSpan audio = AudioOfFrames(avi, options.start, count);
  if (!options.wavPath.empty()) {
    WavLine wavLine;
    WavProgress wavProgress;
    if (!options.quiet) {
      wavProgress.show = ShowWavProgress;
      wavProgress.context = &wavLine;
    }
    // Tried first on its own, for Windows' reason when it cannot be made.
    OutputFile probe;
    // Creating and closing an empty file gives Windows' own reason before the long audio write
    // begins. WriteWavFile then writes the file in full.
    if (!CreateOutputFile(options.wavPath, &probe, &error) || !CloseOutputFile(&probe, &error)) {
      CloseFrameSource(&source);
      return Say(kExitOutputFailed, "%s", error.c_str());
    }
    const bool written =
        WriteWavFile(options.aviPath, avi, audio, options.wavPath, &error, wavProgress);
    // Ends the WAV progress line, so the next message starts on a line of its own.
    if (wavLine.anyDrawn) std::fputc('\n', stderr);
    if (!written) {
      CloseFrameSource(&source);
      return Say(kExitOutputFailed, "%s", error.c_str());
    }
  }

  FrameEncoder encoder = MakeFrameEncoder(options, avi.width, avi.height, avi.rate, avi.scale);
  ProgressLine progress;
  StartProgress(&progress, count, options.quiet);
  SendRun run;
  run.avi = &avi;
  run.source = &source;
  run.pipe = &pipe;
  run.encoder = &encoder;
  run.progress = &progress;
  run.start = options.start;
  run.count = count;
  // SendFrames returns how the run ended, and leaves the frames sent and the frame it stopped at
  // in run.
  const SendEnd end = SendFrames(&run);
  // The progress line is ended before any report, so the report does not share its line.
  EndProgress(&progress);
  const int code = ReportEnd(end, run, pipe);
  // The audio note comes before the incomplete line, so the incomplete line is the last thing
  // written.
  if (end != SendEnd::kDone && !options.wavPath.empty())
    NoteAudioAgainstFrames(avi, audio, options, run);
  if (end != SendEnd::kDone) SayIncomplete(code, run);
  // Cleans up the sending first, then the exchange it fetched from.
  EndSending(&run);
  CloseFrameSource(&source);
  return code;
}
