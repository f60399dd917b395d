#pragma once
// The reference AVI as a reader sees it, in both of its forms: an AVI 1.0
// file (one RIFF 'AVI '), and an AVI 2.0 (OpenDML) file for a project past
// AVI 1.0's size, whose first RIFF holds the headers, every frame token and
// the start of the audio, and whose audio goes on in 'AVIX' parts. What it
// reads: the token video's shape and rate, the token of every frame, the
// audio format (any channel count, WAVEFORMATEXTENSIBLE too) and where every
// piece of the audio lies, part after part. It reads only through a
// RiffSource, never past the size it is given, and refuses a file that is cut
// short or does not hold what its headers say, with the reason.
#include <cstdint>
#include <string>
#include <vector>

#include "riff_chunks.h"

// The fields of the audio stream's WAVEFORMATEX and, for
// WAVE_FORMAT_EXTENSIBLE, of what follows it.
struct AviAudioFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;  // bytes of one sample frame, every channel
  uint16_t bitsPerSample = 0;
  bool extensible = false;
  uint16_t validBits = 0;
  uint32_t channelMask = 0;
  uint8_t subFormat[16] = {};
};

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// One piece of the audio stream: `bytes` bytes at `offset` of the file.
struct AviAudioPiece {
  int64_t offset = 0;
  uint32_t bytes = 0;
};

struct ReferenceAviContents {
  int32_t width = 0, height = 0;
  uint32_t rate = 0, scale = 0;            // frames per second = rate / scale
  std::vector<uint8_t> videoFormat;        // the video stream's whole format record
  std::vector<int32_t> tokens;             // one per frame, in stream order
  bool openDml = false;                    // the file has the AVI 2.0 headers
  int32_t parts = 0;                       // its RIFFs: 1 for AVI 1.0
  std::vector<uint8_t> audioFormat;        // the audio stream's format record; empty: no audio
  AviAudioFormat audio;                    // its fields, when there is audio
  std::vector<AviAudioPiece> audioPieces;  // in stream order, across every part
  int64_t audioBytes = 0;

  int32_t frameCount() const { return int32_t(tokens.size()); }
  bool hasAudio() const { return !audioFormat.empty(); }
};

// Reads the reference AVI of `size` bytes from `source`. False, with a reason
// that follows the file's name in a sentence ("is cut short ..."), when it is
// no AVI, has no token video (ZVNR, 24-bit, a usable size and a rate), or
// does not hold what its headers declare: the frames that `dmlh` (or, without
// it, the video stream header) counts, and in an AVI 2.0 file the audio its
// index counts, in every part it names.
bool ReadReferenceAviContents(const RiffSource &source, int64_t size,
                              ReferenceAviContents *contents, std::string *reason);

// The fields of a WAVEFORMATEX record of `bytes` bytes. False when it is too
// short for them, or for the extensible part it announces.
bool ParseAudioFormat(const uint8_t *record, size_t bytes, AviAudioFormat *format);
