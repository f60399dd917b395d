/*
 * Reads zvhost's command line into HostOptions. Tables map each option name to a HostOptions
 * member and, for numbers, an inclusive range. ParseHostOptions passes each argument to ParseOne
 * and then runs CheckProject, which tests the rules that span fields: frame size, audio length,
 * the prerender budget and fault frames inside the project. HostUsage fills the usage text with
 * the demo project's defaults. OutputFlags and AudioSampleCount derive values from the finished
 * options.
 */
#include "host_options.h"

#include <cstdio>
#include <utility>

#include "audio_rules.h"
#include "frame_image.h"
#include "host_interface.h"
#include "option_reader.h"

namespace {

// %-directives: the demo project's width, height, rate, scale, frame count,
// audio rate and channels, in this order.
const char kUsageFormat[] =
    "usage: zvhost [options]\n"
    "Loads an output plug-in the way a video editing host does and outputs a\n"
    "built-in demo project through it: the plug-in writes its reference AVI and\n"
    "then serves the project's frames until the run is stopped.\n"
    "\n"
    "  --plugin PATH           plug-in to load (default: zelvanoor." ZELVANOOR_PLUGIN_EXT
    " beside zvhost)\n"
    "  --output PATH           reference AVI to write (default: demo.avi here)\n"
    "  --width N, --height N   frame size in pixels (default %ld x %ld)\n"
    "  --rate N, --scale N     frames per second = rate / scale (default %lu/%lu)\n"
    "  --frames N              frames in the project, 0 or more (default %ld)\n"
    "  --audio-rate N          audio sample frames per second (default %lu)\n"
    "  --audio-samples N       audio sample frames in the project (default: as long\n"
    "                          as the video; fewer or more make it end before or after)\n"
    "  --channels N            16-bit audio channels, 1 to 32 (default %u)\n"
    "  --no-audio, --no-video  output without that stream\n"
    "  --flags N               raw OutputInfo flags (bit 0 video, bit 1 audio);\n"
    "                          overrides --no-audio and --no-video\n"
    "\n"
    "Ending the run (the host then tells the plug-in to stop):\n"
    "  Ctrl-C                  at any time\n"
    "  --serve-seconds N       N seconds after serving has begun\n"
    "  --stop-event NAME       when the named event is set\n"
    "  --ready-event NAME      named manual-reset event set once the reference AVI\n"
    "                          is written and serving has begun\n"
    "\n"
    "Fault injection and load (frame numbers K count from 0 and lie below --frames;\n"
    "the options taking K accept a comma-separated list and may be repeated):\n"
    "  --abort-at K            tell the writer to stop when it asks before frame K\n"
    "  --die-at-frame K        end the host's process, as a crash does, when the\n"
    "                          plug-in asks it for frame K (the frames before it\n"
    "                          are served)\n"
    "  --short-audio-frame K   deliver only half the audio asked for frame K\n"
    "  --null-audio-frame K    answer frame K's audio with a null pointer\n"
    "  --null-frame K          answer a request for frame K with a null pointer\n"
    "  --slow-fetch-ms N       wait N ms (up to 60000) before every frame\n"
    "  --slow-frame K          ... only before frame K\n"
    "  --prerender             render all frames before the run (at most 1.5 GiB)\n"
    "  --test-frames ID        serve the test frames of project ID instead of the\n"
    "                          demo pattern (their first pixel is black)\n"
    "  --help                  this text\n"
    "\n"
    "Paths may be in any script. The plug-in takes the output path in the ANSI\n"
    "code page, as from any host: a path that code page cannot write reaches it as\n"
    "the folder's short (8.3) name and the file name; where the folder has no\n"
    "short name the code page can write, or the file name is not in the code page,\n"
    "zvhost refuses the path (exit code 2).\n"
    "\n"
    "Frames outside the project are answered black. Exit code: 0 when the run\n"
    "ended normally, 1 when the plug-in reported failure, 2 for bad arguments or a\n"
    "plug-in that cannot be loaded.\n";

}  // namespace

std::string HostUsage() {
  // There are 100 spare bytes for the numbers that replace the directives; snprintf truncates
  // rather than overrun if they need more.
  char text[sizeof kUsageFormat + 100];
  // The arguments are cast to long, unsigned long and unsigned, matching the %ld, %lu and %u
  // directives in the order the format lists them.
  std::snprintf(text, sizeof text, kUsageFormat, long(kDemoProject.width),
                long(kDemoProject.height), static_cast<unsigned long>(kDemoProject.rate),
                static_cast<unsigned long>(kDemoProject.scale), long(kDemoProject.frameCount),
                static_cast<unsigned long>(kDemoProject.audioSampleRate),
                unsigned(kDemoProject.audioChannels));
  return text;
}

namespace {

// Decimal, or hexadecimal after 0x (raw flags read best so).
bool ParseInteger(const std::string &text, int64_t low, int64_t high, int32_t *value) {
  // ParseWholeNumber enforces low..high, so the narrowing below keeps every accepted value. *value
  // is written only on success, so a rejected value leaves the field as it was.
  int64_t parsed = 0;
  if (!ParseWholeNumber(text, low, high, 0, &parsed)) return false;
  *value = int32_t(parsed);
  return true;
}

// Appends rather than replaces, so a repeated option adds to the list. For example, "3,8" yields
// the item "3", then "8" at the end of the text.
bool ParseFrameList(const std::string &list, std::vector<int32_t> *frames) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // When no comma is left, comma - start is huge and substr takes the rest of the text.
    const std::string item = list.substr(start, comma - start);
    int32_t frame;
    // Items pushed before a failure stay in the vector, but the whole parse then fails.
    if (!ParseInteger(item, 0, INT32_MAX, &frame)) return false;
    frames->push_back(frame);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// A number option: the member it fills and its inclusive range.
struct IntegerOption {
  const char *name;
  int32_t HostOptions::*field;
  int64_t low, high;
};

// A repeated option overwrites its field, so the last value wins. Negative values cannot come from
// here, which lets CheckProject treat a negative abortAt or dieAtFrame as not given.
const IntegerOption kIntegerOptions[] = {
    {"--width", &HostOptions::width, 1, 32768},
    {"--height", &HostOptions::height, 1, 32768},
    {"--rate", &HostOptions::rate, 1, INT32_MAX},
    {"--scale", &HostOptions::scale, 1, INT32_MAX},
    {"--frames", &HostOptions::frames, 0, INT32_MAX},
    {"--audio-rate", &HostOptions::audioRate, 1, 1000000},
    {"--channels", &HostOptions::channels, 1, 32},
    {"--audio-samples", &HostOptions::audioSamples, 0, INT32_MAX},
    {"--serve-seconds", &HostOptions::serveSeconds, 0, 24 * 3600},
    {"--abort-at", &HostOptions::abortAt, 0, INT32_MAX},
    {"--die-at-frame", &HostOptions::dieAtFrame, 0, INT32_MAX},
    {"--slow-fetch-ms", &HostOptions::slowFetchMs, 0, 60000},
    {"--test-frames", &HostOptions::testFrames, 1, INT32_MAX},
};

struct ListOption {
  const char *name;
  std::vector<int32_t> HostOptions::*field;
};

// CheckProject walks this same table, so each list option added here is also checked against the
// frame count.
const ListOption kListOptions[] = {
    {"--short-audio-frame", &HostOptions::shortAudioFrames},
    {"--null-audio-frame", &HostOptions::nullAudioFrames},
    {"--null-frame", &HostOptions::nullFrames},
    {"--slow-frame", &HostOptions::slowFrames},
};

struct TextOption {
  const char *name;
  std::string HostOptions::*field;
};

const TextOption kTextOptions[] = {
    {"--plugin", &HostOptions::pluginPath},
    {"--output", &HostOptions::outputPath},
    {"--stop-event", &HostOptions::stopEvent},
    {"--ready-event", &HostOptions::readyEvent},
};

// Matches the name in a fixed order: switches, number options, --flags, list options, then text
// options. The first match consumes the value and ends the search; a name that matches nothing is
// an error.
bool ParseOne(OptionReader *reader, HostOptions *options, std::string *error) {
  const std::string name = reader->name;
  struct Switch {
    const char *name;
    bool HostOptions::*field;
  };
  const Switch switches[] = {{"--no-audio", &HostOptions::noAudio},
                             {"--no-video", &HostOptions::noVideo},
                             {"--prerender", &HostOptions::prerender},
                             {"--help", &HostOptions::help}};
  for (const Switch &s : switches)
    if (name == s.name) {
      if (!TakeNoValue(*reader, error)) return false;
      // A switch only ever sets its field to true, so repeating one changes nothing.
      options->*s.field = true;
      return true;
    }

  std::string value;
  for (const IntegerOption &o : kIntegerOptions)
    if (name == o.name) {
      if (!TakeValue(reader, &value, error)) return false;
      if (!ParseInteger(value, o.low, o.high, &(options->*o.field))) {
        *error = name + " wants a whole number from " + std::to_string(o.low) + " to " +
                 std::to_string(o.high) + ", not '" + value + "'";
        return false;
      }
      return true;
    }
  if (name == "--flags") {
    if (!TakeValue(reader, &value, error)) return false;
    // The range spans INT32_MIN to UINT32_MAX, so a negative value and a value like 0xFFFFFFFF are
    // both accepted and keep their 32-bit pattern.
    if (!ParseInteger(value, INT32_MIN, UINT32_MAX, &options->rawFlags)) {
      *error = "--flags wants a 32-bit number, not '" + value + "'";
      return false;
    }
    // This separates an explicit --flags 0 from no --flags at all.
    options->rawFlagsGiven = true;
    return true;
  }
  for (const ListOption &o : kListOptions)
    if (name == o.name) {
      if (!TakeValue(reader, &value, error)) return false;
      if (!ParseFrameList(value, &(options->*o.field))) {
        *error = name + " wants frame numbers like 3 or 3,8,12, not '" + value + "'";
        return false;
      }
      return true;
    }
  for (const TextOption &o : kTextOptions)
    if (name == o.name) {
      if (!TakeValue(reader, &value, error)) return false;
      // An empty path or event name is refused here, so later code can read an empty field as not
      // given.
      if (value.empty()) {
        *error = name + " needs a value that is not empty";
        return false;
      }
      options->*o.field = value;
      return true;
    }
  *error = "unknown option '" + name + "'";
  return false;
}

// Every listed frame must lie below frameCount, so with zero frames any listed frame fails. The
// message names the last frame in int64, which is -1 for an empty project.
bool FramesInProject(const char *name, const std::vector<int32_t> &frames, int32_t frameCount,
                     std::string *error) {
  for (int32_t frame : frames)
    if (frame >= frameCount) {
      *error = std::string(name) + " " + std::to_string(frame) + " lies beyond the last frame " +
               std::to_string(int64_t(frameCount) - 1);
      return false;
    }
  return true;
}

bool CheckProject(const HostOptions &options, std::string *error) {
  int32_t imageBytes;
  // The frame image's byte size is needed again below for the prerender budget.
  if (!FrameImageSizeChecked(options.width, options.height, &imageBytes)) {
    *error = "a frame of " + std::to_string(options.width) + " x " +
             std::to_string(options.height) + " does not fit 2 GiB";
    return false;
  }
  // In double first: the integer product can exceed 64 bits for nonsense input.
  if (options.audioSamples < 0 &&
      double(options.frames) * options.scale * options.audioRate / options.rate > INT32_MAX) {
    *error = "the project is too long for a 32-bit count of audio sample frames";
    return false;
  }
  // The product is taken in int64, since it can pass 2^31 even for allowed sizes; >> 20 turns it
  // into MiB for the message.
  if (options.prerender && int64_t(imageBytes) * options.frames > kPrerenderLimitBytes) {
    *error = "--prerender would need " +
             std::to_string(int64_t(imageBytes) * options.frames >> 20) +
             " MiB, more than the 1536 MiB allowed";
    return false;
  }
  const std::pair<const char *, int32_t> singleFrames[] = {{"--abort-at", options.abortAt},
                                                           {"--die-at-frame", options.dieAtFrame}};
  // A negative value means the option was not given, so it is not checked.
  for (const auto &single : singleFrames)
    if (single.second >= 0 &&
        !FramesInProject(single.first, {single.second}, options.frames, error))
      return false;
  for (const ListOption &o : kListOptions)
    if (!FramesInProject(o.name, options.*o.field, options.frames, error)) return false;
  return true;
}

}  // namespace

// Stops at the first bad argument and leaves its reason in *error. A bare argument that is not an
// option is refused.
bool ParseHostOptions(int argc, const char *const *argv, HostOptions *options, std::string *error) {
  OptionReader reader = ReaderOf(argc, argv);
  while (NextArgument(&reader)) {
    if (!IsOption(reader)) {
      *error = "unexpected argument '" + reader.argument + "'";
      return false;
    }
    if (!ParseOne(&reader, options, error)) return false;
  }
  // --help skips CheckProject, so the usage text can show even when the other options conflict.
  return options->help || CheckProject(*options, error);
}

int32_t OutputFlags(const HostOptions &options) {
  // Raw flags replace the two --no- switches entirely.
  if (options.rawFlagsGiven) return options.rawFlags;
  return (options.noVideo ? 0 : kOutputHasVideo) | (options.noAudio ? 0 : kOutputHasAudio);
}

// An explicit count, 0 included, is used as given.
int32_t AudioSampleCount(const HostOptions &options) {
  if (options.audioSamples >= 0) return options.audioSamples;
  // The sound that plays for as long as the video does, by the player's rule.
  return int32_t(AudioSampleAtFrame(options.frames, uint32_t(options.scale), uint32_t(options.rate),
                                    uint32_t(options.audioRate)));
}
