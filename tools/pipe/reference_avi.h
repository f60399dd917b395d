#pragma once
// What the pipe needs of a reference AVI, read from its RIFF structure: the
// video stream's shape and rate, the frame token of every video chunk, and
// where the audio lies. No codec is involved, so none needs to be registered.
#include <cstdint>
#include <string>
#include <vector>

#include "run_identity.h"

struct AudioChunk {
  int64_t offset;  // of the payload in the file
  uint32_t bytes;
};

struct ReferenceAvi {
  int32_t width = 0, height = 0;
  uint32_t rate = 0, scale = 0;      // frames per second = rate / scale
  RunIdentity identity;              // the run that wrote it; unstated in files of earlier builds
  std::vector<int32_t> tokens;       // one per frame, in stream order
  std::vector<uint8_t> audioFormat;  // the audio stream's WAVEFORMATEX; empty: no audio
  std::vector<AudioChunk> audioChunks;
  int64_t audioBytes = 0;

  int32_t frameCount() const { return int32_t(tokens.size()); }
  bool hasAudio() const { return !audioFormat.empty(); }
};

// Reads the file at `path`. False, with a one-line reason in `error`, when it
// cannot be read or is no reference AVI: no token video stream (ZVNR, 24-bit,
// bottom-up, a size whose frame image fits 2 GiB, a nonzero rate), or chunks
// that do not match its headers.
bool ReadReferenceAvi(const std::string &path, ReferenceAvi *avi, std::string *error);
