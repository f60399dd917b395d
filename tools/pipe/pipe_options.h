#pragma once
// zvpipe's command line: the reference AVI, what goes out and which frames.
#include <cstdint>
#include <string>

#include "colour_rules.h"

enum class VideoOut { kY4m, kRawBgr24, kRawRgb24, kRawYuv420p, kRawNv12 };
enum class MatrixChoice { kAuto, kBt601, kBt709 };

// Paths are UTF-8, as typed in any script.
struct PipeOptions {
  std::string aviPath;
  VideoOut video = VideoOut::kY4m;
  Chroma chroma = Chroma::k420;
  MatrixChoice matrix = MatrixChoice::kAuto;
  SampleRange range = SampleRange::kLimited;
  int32_t start = 0;
  int32_t count = -1;  // -1: up to the last frame
  std::string wavPath;
  bool quiet = false;
  bool printFfmpegInput = false;  // print ffmpeg's input options and send nothing
  bool help = false;
};

// Fills `options` from the arguments after the program name. On nonsense,
// returns false with a one-line explanation in `error`.
bool ParsePipeOptions(int argc, const char *const *argv, PipeOptions *options, std::string *error);

// The matrix for a frame height: BT.709 from 720 lines up, BT.601 below.
Matrix ChosenMatrix(MatrixChoice choice, int32_t height);

// The text of --help.
extern const char kPipeUsage[];
