/*
 * Turns zvpipe's arguments into PipeOptions. ParsePipeOptions walks them with an OptionReader and
 * sends each option to Parser::Option, which matches names and values against word tables and
 * reads numbers with Count; the first plain argument becomes the AVI path. Checks that need the
 * whole line, such as an option the chosen format has no use for, run after the loop, since the
 * format may come later. Each failure stops at once with one message in `error`.
 */
#include "pipe_options.h"

#include "option_reader.h"

// Printed whole by --help; the exit codes listed at its end match those in PipeExit.
const char kPipeUsage[] =
    "usage: zvpipe REFERENCE.avi [options] > stdout\n"
    "Sends the frames of a serving Zelvanoor run, whole and in order, to standard\n"
    "output for an encoder that reads a pipe. REFERENCE.avi is the reference AVI of\n"
    "that run; the host must be serving it.\n"
    "\n"
    "Video out (one of):\n"
    "  --y4m                 YUV4MPEG2 (the default)\n"
    "  --raw-bgr24           raw frames, 3 bytes per pixel in B, G, R order, top row first\n"
    "  --raw-rgb24           the same in R, G, B order\n"
    "  --raw-yuv420p         raw 4:2:0 frames: the Y plane, then U, then V (ffmpeg's\n"
    "                        yuv420p; an odd size rounds the chroma planes up)\n"
    "  --raw-nv12            raw 4:2:0 frames: the Y plane, then U and V interleaved\n"
    "                        (ffmpeg's nv12)\n"
    "YUV4MPEG2 only:\n"
    "  --chroma 420|422|444  chroma subsampling (default 420), by averaging\n"
    "YUV4MPEG2 and raw YUV:\n"
    "  --matrix 601|709|auto BT.601 or BT.709; auto: BT.709 from 720 lines up (default)\n"
    "  --range limited|full  16-235/16-240 or 0-255 (default limited)\n"
    "Frames and audio:\n"
    "  --start N             first frame to send (default 0)\n"
    "  --count N             number of frames to send (default: up to the last)\n"
    "  --wav FILE            also write the audio of those frames as a WAV file\n"
    "                        (RF64, the 64-bit WAV, past 4 GB)\n"
    "  --quiet               no stream line and no progress on standard error\n"
    "  --print-ffmpeg-input  print the options with which ffmpeg reads the chosen\n"
    "                        output (format, pixel layout, size, rate) and exit;\n"
    "                        needs the reference AVI only, no serving run\n"
    "  --help                this text\n"
    "\n"
    "Examples:\n"
    "  zvpipe project.avi | ffmpeg -i - -i project.avi -map 0:v -map 1:a -c:v libx264\n"
    "         -c:a aac out.mp4\n"
    "  for /f \"delims=\" %o in ('zvpipe project.avi --raw-bgr24 --print-ffmpeg-input')\n"
    "  do (zvpipe project.avi --raw-bgr24 | ffmpeg %o -i - -c:v ffv1 out.mkv)\n"
    "         (one line in the Command Prompt; %%o in a batch file)\n"
    "\n"
    "Exit code: 0 every frame sent; 1 the host stopped serving (the frames before\n"
    "the one it did not deliver were sent); 2 bad arguments or no reference AVI;\n"
    "3 no run serving; 4 the reference AVI belongs to another run; 5 the reader\n"
    "closed standard output; 6 standard output or the WAV file could not be written.\n"
    "After 1, 5 and 6 the encoder's file is cut short: the last line on standard\n"
    "error then starts with INCOMPLETE: and says how many frames of how many went\n"
    "out. Compare that count, or the one on the first line, with the frames in the\n"
    "encoder's file.\n";

namespace {

// A switch or value text and the enum it selects; the tables below are arrays of these.
template <typename T>
struct Word {
  const char *text;
  T value;
};

// Exact, case-sensitive match; `*value` is written only on a match, so on false the field keeps
// its earlier value.
template <typename T, size_t N>
bool ParseWord(const std::string &text, const Word<T> (&words)[N], T *value) {
  for (const Word<T> &w : words)
    if (text == w.text) {
      *value = w.value;
      return true;
    }
  return false;
}

// Each table's order is the order Choice lists it in, e.g. --chroma wants one of 420, 422, 444,
// not '411'.
const Word<Chroma> kChromaWords[] = {
    {"420", Chroma::k420}, {"422", Chroma::k422}, {"444", Chroma::k444}};
const Word<MatrixChoice> kMatrixWords[] = {
    {"601", MatrixChoice::kBt601}, {"709", MatrixChoice::kBt709}, {"auto", MatrixChoice::kAuto}};
const Word<SampleRange> kRangeWords[] = {{"limited", SampleRange::kLimited},
                                         {"full", SampleRange::kFull}};
const Word<VideoOut> kVideoSwitches[] = {{"--y4m", VideoOut::kY4m},
                                         {"--raw-bgr24", VideoOut::kRawBgr24},
                                         {"--raw-rgb24", VideoOut::kRawRgb24},
                                         {"--raw-yuv420p", VideoOut::kRawYuv420p},
                                         {"--raw-nv12", VideoOut::kRawNv12}};

// Parse state kept for the checks ParsePipeOptions makes after the loop.
struct Parser {
  OptionReader reader;
  PipeOptions *options;
  std::string *error;
  // A second, different video switch is refused; repeating the same one is allowed.
  bool videoGiven = false;
  // The first option given that only some video formats take.
  std::string chromaOption, colourOption;

  // Always false, so callers can write return Fail(...) or ok || Fail(...).
  bool Fail(const std::string &text) {
    *error = text;
    return false;
  }

  // On no match, the message lists every allowed word joined with ', '.
  template <typename T, size_t N>
  bool Choice(const Word<T> (&words)[N], T *field) {
    std::string value;
    if (!TakeValue(&reader, &value, error)) return false;
    if (ParseWord(value, words, field)) return true;
    std::string allowed;
    for (const Word<T> &w : words) allowed += std::string(allowed.empty() ? "" : ", ") + w.text;
    return Fail(reader.name + " wants one of " + allowed + ", not '" + value + "'");
  }

  // Decimal from `low` to INT32_MAX: --start takes 0 up and --count 1 up, so -1 stays only the
  // default.
  bool Count(int32_t low, int32_t *field) {
    std::string value;
    if (!TakeValue(&reader, &value, error)) return false;
    int64_t parsed = 0;
    if (ParseWholeNumber(value, low, INT32_MAX, 10, &parsed)) {
      *field = int32_t(parsed);
      return true;
    }
    return Fail(reader.name + " wants a whole number from " + std::to_string(low) + " up, not '" +
                value + "'");
  }

  // Remembered so that an option given with a format that has no use for it
  // can be named.
  static bool Remember(std::string *first, const std::string &name, bool ok) {
    // Only the first is kept, so the error names the one typed first; Choice has already run when
    // this is called, and its result passes through.
    if (first->empty()) *first = name;
    return ok;
  }

  bool Option() {
    const std::string &name = reader.name;
    VideoOut video;
    if (ParseWord(name, kVideoSwitches, &video)) {
      if (!TakeNoValue(reader, error)) return false;
      if (videoGiven && video != options->video)
        return Fail("choose one of --y4m, --raw-bgr24, --raw-rgb24, --raw-yuv420p and --raw-nv12");
      videoGiven = true;
      options->video = video;
      return true;
    }
    // These take no value; the conditional picks which flag to set, so each may be repeated.
    if (name == "--quiet" || name == "--help" || name == "--print-ffmpeg-input") {
      if (!TakeNoValue(reader, error)) return false;
      (name == "--quiet"  ? options->quiet
       : name == "--help" ? options->help
                          : options->printFfmpegInput) = true;
      return true;
    }
    // --chroma has its own slot; --matrix and --range share one, as they are checked against
    // different formats.
    if (name == "--chroma")
      return Remember(&chromaOption, name, Choice(kChromaWords, &options->chroma));
    if (name == "--matrix")
      return Remember(&colourOption, name, Choice(kMatrixWords, &options->matrix));
    if (name == "--range")
      return Remember(&colourOption, name, Choice(kRangeWords, &options->range));
    if (name == "--start") return Count(0, &options->start);
    if (name == "--count") return Count(1, &options->count);
    if (name == "--wav") {
      if (!TakeValue(&reader, &options->wavPath, error)) return false;
      // An empty name, as from --wav "", is refused here.
      return !options->wavPath.empty() || Fail("--wav needs a file name");
    }
    return Fail("unknown option '" + name + "'");
  }
};

}  // namespace

bool ParsePipeOptions(int argc, const char *const *argv, PipeOptions *options, std::string *error) {
  Parser parser;
  parser.reader = ReaderOf(argc, argv);
  parser.options = options;
  parser.error = error;
  while (NextArgument(&parser.reader)) {
    const std::string &argument = parser.reader.argument;
    if (IsOption(parser.reader)) {
      if (!parser.Option()) return false;
    } else if (options->aviPath.empty() && !argument.empty()) {
      options->aviPath = argument;
    } else {
      return parser.Fail("unexpected argument '" + argument + "'");
    }
  }
  // --help skips the later checks, so it needs no AVI path.
  if (options->help) return true;
  if (options->aviPath.empty()) return parser.Fail("name the reference AVI");
  if (!parser.chromaOption.empty() && options->video != VideoOut::kY4m)
    return parser.Fail(parser.chromaOption + " applies to --y4m only");
  // Every format but the two RGB ones is YUV, so matrix and range apply.
  const bool yuv = options->video != VideoOut::kRawBgr24 && options->video != VideoOut::kRawRgb24;
  if (!parser.colourOption.empty() && !yuv)
    return parser.Fail(parser.colourOption +
                       " applies to --y4m, --raw-yuv420p and --raw-nv12 only");
  return true;
}

// 601 or 709 holds at any height; auto falls to DefaultMatrix for this height.
Matrix ChosenMatrix(MatrixChoice choice, int32_t height) {
  switch (choice) {
    case MatrixChoice::kBt601:
      return Matrix::kBt601;
    case MatrixChoice::kBt709:
      return Matrix::kBt709;
    default:
      return DefaultMatrix(height);
  }
}
