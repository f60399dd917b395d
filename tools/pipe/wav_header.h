#pragma once
// The header of the WAV file that --wav writes: a plain RIFF WAVE file while
// its size fits the RIFF's 32-bit field, and past that (about 4 GB of audio,
// 6 h 12 min of 48 kHz stereo, 2 h 4 min of 5.1) RF64, the 64-bit WAV, whose
// ds64 chunk holds the sizes that no longer fit and whose 32-bit fields say
// 0xFFFFFFFF. Any reader of RF64 (ffmpeg, sox, the common editors) reads the
// whole audio.
#include <cstdint>
#include <vector>

#include "reference_avi_reader.h"

// The most a RIFF's size field can say.
constexpr uint64_t kRiffSizeLimit = 0xFFFFFFFFu;

// The bytes before the audio of a WAV file holding `dataBytes` bytes in the
// audio stream's format (`record`, whose fields are `format`); RF64 once the
// RIFF would hold more than `riffLimit` bytes. The audio follows it, then a
// pad byte when `dataBytes` is odd.
std::vector<uint8_t> WavFileHeader(const std::vector<uint8_t> &record, const AviAudioFormat &format,
                                   int64_t dataBytes, uint64_t riffLimit = kRiffSizeLimit);
