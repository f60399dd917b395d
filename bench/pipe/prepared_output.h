#pragma once
// Demo frames as the pipe sends them, encoded once before anything is timed.
#include <cstdint>
#include <string>
#include <vector>

#include "frame_encoder.h"
#include "pipe_options.h"

struct PreparedOutput {
  std::string streamHeader;
  std::vector<std::vector<uint8_t>> frames;  // frame i is demo frame i, encoded
};

// The demo frames 0 .. count - 1 of width x height as `options` encodes them.
PreparedOutput PrepareOutput(const PipeOptions &options, int32_t width, int32_t height,
                             int32_t count);

// Options from a format name: "raw" (--raw-bgr24) or "y4m420", "y4m422", "y4m444".
bool FormatOptions(const std::string &name, PipeOptions *options);
