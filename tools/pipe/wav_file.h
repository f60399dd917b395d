#pragma once
// The audio of a reference AVI as a WAV file, for an encoder that wants the
// sound apart from the pipe. (ffmpeg can also read it from the reference AVI
// itself: -i REFERENCE.avi -map 1:a.)
#include <cstdint>
#include <string>

#include "reference_avi.h"
#include "wav_header.h"

// A stretch of the audio stream's bytes.
struct AudioSpan {
  int64_t first = 0;
  int64_t bytes = 0;
};

// The audio that plays with frames start .. start + count - 1: all of it for
// the whole run; otherwise the sample frames from the start of frame `start`
// to the start of frame start + count by the player's rule
// (AudioSampleAtFrame, cutting by time), cut to the audio there is.
AudioSpan AudioOfFrames(const ReferenceAvi &avi, int32_t start, int32_t count);

// Seconds of sound in `bytes` of the audio stream (the AVI must have audio).
double AudioSeconds(const ReferenceAvi &avi, int64_t bytes);

// Told after every piece written, so that a long write can show how far it is.
struct WavProgress {
  void (*show)(void *context, int64_t written, int64_t total) = nullptr;
  void *context = nullptr;
};

// Writes the span as a WAV file with the audio stream's format (the AVI must
// have audio), from every part of the AVI it lies in: RF64 once the file's
// RIFF would hold more than `riffLimit` bytes (WavFileHeader). False, with a
// one-line reason, when the AVI cannot be read or the file not written.
bool WriteWavFile(const std::string &aviPath, const ReferenceAvi &avi, AudioSpan span,
                  const std::string &wavPath, std::string *error,
                  const WavProgress &progress = WavProgress(), uint64_t riffLimit = kRiffSizeLimit);
