/*
 * Parses zvclient's command line into ClientOptions and holds its help text. ParseClientOptions
 * walks the arguments with the option reader, takes the first plain argument as the AVI and hands
 * each option to ParseOption. ParseOption tries the table of text options first, then the format,
 * the wait time and the flags. The checks that need every argument run after the loop: --bmp and
 * --sheet need RGB24, and an AVI must be named unless help was asked. EveryFrameNeeded tells
 * whether decoding may be cut down to the sheet's frames.
 */
#include "client_options.h"

#include "option_reader.h"

const char kClientHelp[] =
    "usage: zvclient AVI [--frames LIST] [--format NAME] [--bmp FOLDER] [--raw FILE]\n"
    "                    [--sheet FILE] [--verify] [--icdecompress] [--help]\n"
    "                    [--wait-event NAME] [--wait-seconds N] [--done-event NAME]\n"
    "  --frames LIST    frames to decode: \"all\" (the default) or indexes and ranges,\n"
    "                   e.g. 0,1,150,last or 10-19 (order and repeats are kept)\n"
    "  --format NAME    the output format asked of the decompressor: RGB24 (the\n"
    "                   default), RGB32, YUY2, UYVY, YV12, I420, IYUV, NV12, YV16, YV24\n"
    "  --bmp FOLDER     write each decoded frame as FOLDER\\frame_NNNNN.bmp (RGB24 only)\n"
    "  --sheet FILE     write a contact sheet of the frames (up to 16, spread\n"
    "                   evenly over a longer list) as one BMP file (RGB24 only);\n"
    "                   without --bmp, --raw and --verify only the frames it shows\n"
    "                   are decoded\n"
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
    "Files are opened before the first frame is decoded; one that cannot be\n"
    "written is named with Windows' reason.\n"
    "exit status: 0 every frame decoded (and verified), 1 a frame failed or was wrong,\n"
    "             2 bad arguments or file, or a file that cannot be written, 3 no run\n"
    "             serving, or the run ended before the last frame (one INCOMPLETE:\n"
    "             line says where; the frames after it are not asked), 4 another run\n"
    "             serving\n";

namespace {

// A VfW format of the colour library by its name, in any case.
const OutputFormat *FormatNamed(const char *name) {
  // Formats with a zero bitCount are skipped and so cannot be chosen by name; the comparison
  // ignores case, so rgb24 finds RGB24.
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
  // A pointer to member, so that one loop fills whichever string field the option's name selects.
  std::string ClientOptions::*field;
};

const TextOption kTextOptions[] = {
    {"--frames", &ClientOptions::frames},        {"--bmp", &ClientOptions::bmpFolder},
    {"--raw", &ClientOptions::rawFile},          {"--sheet", &ClientOptions::sheetFile},
    {"--wait-event", &ClientOptions::waitEvent}, {"--done-event", &ClientOptions::doneEvent},
};

bool ParseOption(OptionReader *reader, ClientOptions *options, std::string *error) {
  const std::string &name = reader->name;
  for (const TextOption &o : kTextOptions)
    if (name == o.name) return TakeValue(reader, &(options->*o.field), error);
  std::string value;
  if (name == "--format") {
    if (!TakeValue(reader, &value, error)) return false;
    // On an unknown name this leaves format null before returning the error.
    if ((options->format = FormatNamed(value.c_str()))) return true;
    *error = "--format " + value + ": not a format zvclient knows (see --help)";
    return false;
  }
  if (name == "--wait-seconds") {
    if (!TakeValue(reader, &value, error)) return false;
    int64_t seconds = 0;
    // Only 0 through 86400 seconds is accepted.
    if (ParseWholeNumber(value, 0, 24 * 3600, 10, &seconds)) {
      options->waitSeconds = DWORD(seconds);
      return true;
    }
    *error = "--wait-seconds wants a whole number from 0 to 86400, not '" + value + "'";
    return false;
  }
  // --help and --verify each set a flag, while --icdecompress chooses the decode path instead; all
  // three refuse a value.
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

}  // namespace

bool ParseClientOptions(const std::vector<std::string> &args, ClientOptions *options,
                        std::string *error) {
  OptionReader reader = ReaderOf(args);
  while (NextArgument(&reader)) {
    const std::string &arg = reader.argument;
    // -h and /? are taken as help before any option test.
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
  // When help was asked the checks below are skipped, though errors found during the loop still
  // refuse.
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
  // Checked last, so a format conflict is reported before a missing AVI.
  if (options->aviPath.empty()) {
    *error = "no AVI given (see --help)";
    return false;
  }
  return true;
}

// Only a sheet on its own allows decoding just the frames it shows; no sheet, or a sheet with
// --verify, --raw or --bmp, needs every listed frame.
bool EveryFrameNeeded(const ClientOptions &options) {
  return options.sheetFile.empty() || options.verify || !options.rawFile.empty() ||
         !options.bmpFolder.empty();
}
