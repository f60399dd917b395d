#pragma once
// Reference AVIs made in memory for the readers' tests, in both forms: AVI
// 1.0 (one RIFF, frame tokens and audio interleaved, idx1), and AVI 2.0 as a
// long project's file is laid out: the first RIFF holds the headers (odml /
// dmlh, an indx super index per stream), every frame token and the audio up
// to its budget, with idx1; the rest of the audio follows in 'AVIX' RIFFs,
// each with its movi list and a standard index per stream it holds.
#include <cstdint>
#include <string>
#include <vector>

struct SyntheticAvi {
  int32_t width = 64, height = 48;
  uint32_t rate = 30000, scale = 1001;
  int32_t frames = 30;
  bool video = true;
  bool audio = true;
  uint16_t channels = 2;
  uint32_t sampleRate = 48000;
  bool extensible = false;    // WAVEFORMATEXTENSIBLE, with the usual speakers' mask
  int64_t sampleFrames = -1;  // -1: as long as the video
  bool openDml = false;
  // AVI 2.0: the audio bytes the first RIFF holds at most, and the most bytes
  // of audio each later part holds, in chunks of at most laterChunkBytes.
  int64_t firstAudioBytes = 16 * 1024;
  int64_t partAudioBytes = 32 * 1024;
  int64_t laterChunkBytes = 8 * 1024;
  // A wrong count in a header, for the readers' refusals: -1 writes the
  // right one.
  int64_t videoLengthInHeader = -1;
  int64_t dmlhFrames = -1;
};

// The audio sample frames of the file (sampleFrames, or as long as the video).
int64_t SyntheticSampleFrames(const SyntheticAvi &shape);

// Sample `channel` of sample frame `frame`: a pattern that differs between
// channels and neighbours, so that a sample lost, repeated or moved is seen.
int16_t SyntheticSample(int64_t frame, int channel);

// The whole audio as 16-bit little-endian interleaved samples.
std::vector<uint8_t> SyntheticAudio(const SyntheticAvi &shape);

// The file's bytes.
std::vector<uint8_t> MakeSyntheticAvi(const SyntheticAvi &shape);

// Where `tag` first appears at or after `from` in `bytes`; SIZE_MAX if nowhere.
size_t FindTag(const std::vector<uint8_t> &bytes, const char *tag, size_t from = 0);
