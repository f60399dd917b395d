// zvclient: decodes frames of an AVI file through Video for Windows, as an
// encoder or player would, in the output format it is told, and writes them
// as BMP files or raw images or checks them against the demo project's
// pattern.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bmp_file.h"
#include "colour_settings.h"
#include "console_text.h"
#include "contact_sheet.h"
#include "demo_check.h"
#include "frame_decoder.h"
#include "frame_list.h"
#include "option_reader.h"
#include "progress_line.h"
#include "serving_check.h"
#include "video_source.h"

namespace {

// Lists up to this long (the guide's check) end before a progress line helps.
constexpr size_t kQuietListLength = 8;

const char kUsage[] =
    "usage: zvclient AVI [--frames LIST] [--format NAME] [--bmp FOLDER] [--raw FILE]\n"
    "                    [--sheet FILE] [--verify] [--icdecompress] [--help]\n"
    "                    [--wait-event NAME] [--wait-seconds N] [--done-event NAME]\n"
    "  --frames LIST    frames to decode: \"all\" (the default) or indexes and ranges,\n"
    "                   e.g. 0,1,150,last or 10-19 (order and repeats are kept)\n"
    "  --format NAME    the output format asked of the decompressor: RGB24 (the\n"
    "                   default), RGB32, YUY2, UYVY, YV12, I420, IYUV, NV12, YV16, YV24\n"
    "  --bmp FOLDER     write each decoded frame as FOLDER\\frame_NNNNN.bmp (RGB24 only)\n"
    "  --sheet FILE     write a contact sheet of the frames (up to 16, spread\n"
    "                   evenly over a longer list) as one BMP file (RGB24 only)\n"
    "  --raw FILE       write the decoded images to FILE one after another, as the\n"
    "                   decompressor wrote them\n"
    "  --verify         check each frame against the demo project's pattern\n"
    "                   (other formats: its conversion under ZELVANOOR_MATRIX and\n"
    "                   ZELVANOOR_RANGE, as the codec makes it)\n"
    "  --icdecompress   open the decompressor directly (ICOpen, ICDecompress)\n"
    "                   instead of AVIStreamGetFrame (whose frames are each\n"
    "                   confirmed by ICDecompress, which returns the codec's result)\n"
    "  --wait-event N   first wait until the named event is set (the host's ready event)\n"
    "  --wait-seconds N how long to wait for it (default 60)\n"
    "  --done-event N   set the named event at the end (e.g. the host's stop event)\n"
    "exit status: 0 every frame decoded (and verified), 1 a frame failed or was wrong,\n"
    "             2 bad arguments or file, 3 no run serving, 4 another run serving\n";

struct Options {
  std::string aviPath;
  std::string frames = "all";
  std::string bmpFolder;
  std::string rawFile;
  std::string sheetFile;
  const OutputFormat *format = &Format(FormatId::kRgb24);
  std::string waitEvent;
  std::string doneEvent;
  DWORD waitSeconds = 60;
  bool verify = false;
  bool help = false;
  DecodePath path = DecodePath::GetFrame;
};

// A VfW format of the colour library by its name, in any case.
const OutputFormat *FormatNamed(const char *name) {
  for (int id = 0; id < int(FormatId::kCount); ++id) {
    const OutputFormat &format = Format(FormatId(id));
    if (format.bitCount && lstrcmpiA(format.name, name) == 0) return &format;
  }
  return nullptr;
}

// False with what is wrong, naming the argument.
// The options that take a value, and where it goes.
struct TextOption {
  const char *name;
  std::string Options::*field;
};

const TextOption kTextOptions[] = {
    {"--frames", &Options::frames},        {"--bmp", &Options::bmpFolder},
    {"--raw", &Options::rawFile},          {"--sheet", &Options::sheetFile},
    {"--wait-event", &Options::waitEvent}, {"--done-event", &Options::doneEvent},
};

bool ParseOption(OptionReader *reader, Options *options, std::string *error) {
  const std::string &name = reader->name;
  for (const TextOption &o : kTextOptions)
    if (name == o.name) return TakeValue(reader, &(options->*o.field), error);
  std::string value;
  if (name == "--format") {
    if (!TakeValue(reader, &value, error)) return false;
    if ((options->format = FormatNamed(value.c_str()))) return true;
    *error = "--format " + value + ": not a format zvclient knows (see --help)";
    return false;
  }
  if (name == "--wait-seconds") {
    if (!TakeValue(reader, &value, error)) return false;
    int64_t seconds = 0;
    if (ParseWholeNumber(value, 0, 24 * 3600, 10, &seconds)) {
      options->waitSeconds = DWORD(seconds);
      return true;
    }
    *error = "--wait-seconds wants a whole number from 0 to 86400, not '" + value + "'";
    return false;
  }
  bool *flag = name == "--help" ? &options->help : name == "--verify" ? &options->verify : nullptr;
  if (flag || name == "--icdecompress") {
    if (!TakeNoValue(*reader, error)) return false;
    if (flag)
      *flag = true;
    else
      options->path = DecodePath::IcDecompress;
    return true;
  }
  *error = "unknown option " + name + " (see --help)";
  return false;
}

bool ParseOptions(const std::vector<std::string> &args, Options *options, std::string *error) {
  OptionReader reader = ReaderOf(args);
  while (NextArgument(&reader)) {
    const std::string &arg = reader.argument;
    if (arg == "-h" || arg == "/?")
      options->help = true;
    else if (IsOption(reader)) {
      if (!ParseOption(&reader, options, error)) return false;
    } else if (arg.compare(0, 1, "-") == 0) {
      *error = "unknown option " + arg + " (see --help)";
      return false;
    } else if (options->aviPath.empty())
      options->aviPath = arg;
    else {
      *error = arg + ": one AVI at a time (" + options->aviPath + " was given first)";
      return false;
    }
  }
  if (options->help) return true;
  // A BMP file holds the frame image only.
  if (!options->bmpFolder.empty() && options->format->id != FormatId::kRgb24) {
    *error = std::string("--bmp writes RGB24 frames only, not ") + options->format->name;
    return false;
  }
  if (!options->sheetFile.empty() && options->format->id != FormatId::kRgb24) {
    *error = std::string("--sheet draws RGB24 frames only, not ") + options->format->name;
    return false;
  }
  if (options->aviPath.empty()) {
    *error = "no AVI given (see --help)";
    return false;
  }
  return true;
}

// Created here if the host has not made it yet, so the order of the two
// starts does not matter.
bool WaitForEvent(const std::string &name, DWORD seconds) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Widen(name).c_str());
  if (!event) return false;
  const bool set = WaitForSingleObject(event, seconds * 1000) == WAIT_OBJECT_0;
  CloseHandle(event);
  return set;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

int Fail(const std::string &message, int status = kClientUsage) {
  WriteText(stderr, "zvclient: " + message + "\n");
  return status;
}

int Run(const Options &options) {
  if (!options.waitEvent.empty() && !WaitForEvent(options.waitEvent, options.waitSeconds))
    return Fail("the event \"" + options.waitEvent + "\" was not set in time");

  VideoSource source;
  std::string error;
  if (!OpenVideoSource(Widen(options.aviPath).c_str(), &source, &error)) {
    CloseVideoSource(&source);
    return Fail(options.aviPath + ": " + error);
  }
  const BITMAPINFOHEADER format = *source.header();
  const int32_t frameCount = AVIStreamLength(source.stream);
  WriteText(stdout, "opened " + options.aviPath + "\n");
  std::printf("  video: %ldx%ld, %ld frames at %.3f fps, compression %s\n", long(format.biWidth),
              long(format.biHeight), long(frameCount),
              source.info.dwScale ? double(source.info.dwRate) / source.info.dwScale : 0.0,
              FourCCText(format.biCompression).c_str());

  std::vector<int32_t> frames;
  if (!ParseFrameList(options.frames, frameCount, &frames, &error)) {
    CloseVideoSource(&source);
    return Fail("--frames " + options.frames + ": " + error);
  }
  const ClientExit served = CheckServed(source, &error);
  if (served != kClientDone) {
    CloseVideoSource(&source);
    return Fail(options.aviPath + ": " + error, served);
  }

  FrameDecoder decoder;
  if (!OpenFrameDecoder(source, options.path, *options.format, &decoder, &error)) {
    CloseVideoSource(&source);
    return Fail(options.aviPath + ": " + error);
  }
  std::printf("  decoding %zu frame(s) to %s through %s\n", frames.size(), options.format->name,
              options.path == DecodePath::GetFrame
                  ? "AVIStreamGetFrame, each confirmed by ICDecompress"
                  : "ICDecompress");
  const size_t imageBytes = size_t(decoder.output.biSizeImage);
  DemoCheck check = MakeDemoCheck(*options.format, RulesFromEnvironment(format.biHeight),
                                  format.biWidth, format.biHeight);
  FILE *raw = nullptr;
  if (!options.rawFile.empty() && !(raw = _wfopen(Widen(options.rawFile).c_str(), L"wb"))) {
    CloseFrameDecoder(&decoder);
    CloseVideoSource(&source);
    return Fail("cannot write " + options.rawFile);
  }

  // The sheet's frames: their positions in the list, in order.
  const std::vector<size_t> picks =
      options.sheetFile.empty() ? std::vector<size_t>() : SheetPicks(frames.size());
  std::vector<SheetCell> cells;
  if (picks.size() < frames.size() && !picks.empty())
    std::printf("  the sheet shows %zu of the %zu frames, spread evenly\n", picks.size(),
                frames.size());
  double decodeSeconds = 0;
  int wrong = 0;
  int failed = 0;
  int written = 0;
  int status = 0;
  ProgressLine progress;
  progress.program = "zvclient";
  // Drawn in place, so on a console only: a file or pipe would keep every redraw.
  StartProgress(&progress, int32_t(frames.size()),
                frames.size() <= kQuietListLength || !IsConsole(stderr));
  for (size_t done = 0; done < frames.size(); ++done) {
    const int32_t frame = frames[done];
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const uint8_t *image = DecodeFrame(source, decoder, frame, &error);
    QueryPerformanceCounter(&after);
    decodeSeconds += Seconds(before, after);
    ShowProgress(&progress, int32_t(done + 1));
    if (cells.size() < picks.size() && picks[cells.size()] == done) {
      SheetCell cell;
      cell.frame = frame;
      cell.delivered = image != nullptr;
      if (image) cell.image.assign(image, image + imageBytes);
      cells.push_back(std::move(cell));
    }
    if (!image) {
      // Each failure is told, and the rest are still tried: the summary
      // says how many came.
      std::printf("  frame %ld: FAILED (%s)\n", long(frame), error.c_str());
      ++failed;
      continue;
    }
    std::string found;
    if (options.verify && !IsDemoImage(check, image, frame, &found)) {
      std::printf("  frame %ld: WRONG (%s)\n", long(frame), found.c_str());
      ++wrong;
    }
    if (raw && std::fwrite(image, 1, imageBytes, raw) != imageBytes) {
      status = Fail("cannot write " + options.rawFile);
      break;
    }
    if (!options.bmpFolder.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "\\frame_%05ld.bmp", long(frame));
      if (!WriteBmpFile(options.bmpFolder + name, image, format.biWidth, format.biHeight)) {
        status = Fail("cannot write " + options.bmpFolder + name);
        break;
      }
      ++written;
    }
  }
  EndProgress(&progress);
  CloseFrameDecoder(&decoder);
  CloseVideoSource(&source);
  if (raw && std::fclose(raw) != 0 && !status) status = Fail("cannot write " + options.rawFile);
  if (!status && !cells.empty() &&
      !WriteContactSheet(options.sheetFile, cells, format.biWidth, format.biHeight, &error))
    status = Fail(options.sheetFile + ": " + error);
  if (status) return status;

  const size_t decoded = frames.size() - size_t(failed);
  const double fps = decodeSeconds > 0 ? double(decoded) / decodeSeconds : 0;
  std::printf("  decoded %zu frame(s), %d failed, in %.3f s: %.1f frames per second\n", decoded,
              failed, decodeSeconds, fps);
  if (options.verify)
    std::printf("  verified against the demo pattern: %zu right, %d wrong\n",
                decoded - size_t(wrong), wrong);
  if (written)
    WriteText(stdout,
              "  wrote " + std::to_string(written) + " BMP file(s) to " + options.bmpFolder + "\n");
  if (!cells.empty())
    WriteText(stdout, "  wrote a contact sheet of " + std::to_string(cells.size()) +
                          " frame(s) to " + options.sheetFile + "\n");
  if (raw)
    WriteText(stdout, "  wrote " + std::to_string(decoded) + " " + options.format->name +
                          " image(s) of " + std::to_string(imageBytes) + " bytes to " +
                          options.rawFile + "\n");
  if (failed) Fail(std::to_string(failed) + " frame(s) were not decoded", kClientFramesFailed);
  return failed || wrong ? kClientFramesFailed : kClientDone;
}

}  // namespace

int main() {
  Options options;
  std::string error;
  if (!ParseOptions(CommandLineArguments(), &options, &error)) return Fail(error);
  if (options.help) {
    std::fputs(kUsage, stdout);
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
