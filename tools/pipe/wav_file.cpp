/*
 * Writes the audio under a range of frames as a WAV file. AudioOfFrames maps the frames to a byte
 * span of the AVI's audio stream. WriteWavFile writes a header sized for that span, and CopyAudio
 * then gathers the span from the AVI's audio chunks through a 1 MB buffer, so the file gets few
 * large writes.
 */
#include "wav_file.h"

#include <windows.h>

#include <vector>

#include "audio_rules.h"
#include "console_text.h"
#include "file_reader.h"
#include "wav_header.h"

namespace {

constexpr size_t kCopyBytes = 1 << 20;

bool WriteAll(HANDLE file, const void *data, size_t bytes) {
  DWORD written = 0;
  return WriteFile(file, data, DWORD(bytes), &written, nullptr) && written == bytes;
}

// Copies the span of the audio stream, chunk after chunk, into the file.
bool CopyAudio(FileReader *avi, const ReferenceAvi &reference, AudioSpan span, HANDLE file,
               const WavProgress &progress) {
  int64_t written = 0;
  std::vector<uint8_t> piece(kCopyBytes);
  int64_t streamAt = 0;  // stream offset of the current chunk
  size_t filled = 0;
  for (const AviAudioPiece &chunk : reference.audioPieces) {
    // Offsets inside this chunk: with span.first 1000 and a first chunk of 4096 bytes, copying
    // runs from 1000 to 4096 unless the span ends sooner; chunks wholly before or after the span
    // get begin >= end and copy nothing.
    const int64_t begin = span.first > streamAt ? span.first - streamAt : 0;
    const int64_t end = span.first + span.bytes - streamAt < chunk.bytes
                            ? span.first + span.bytes - streamAt
                            : int64_t(chunk.bytes);
    for (int64_t at = begin; at < end;) {
      const size_t take =
          size_t(end - at < int64_t(kCopyBytes - filled) ? end - at : int64_t(kCopyBytes - filled));
      if (!ReadAt(avi, chunk.offset + at, piece.data() + filled, take)) return false;
      filled += take;
      at += int64_t(take);
      // The buffer fills across chunk boundaries and is written only when full; the remainder goes
      // out after the last chunk.
      if (filled == kCopyBytes) {
        if (!WriteAll(file, piece.data(), filled)) return false;
        written += int64_t(filled);
        filled = 0;
        if (progress.show) progress.show(progress.context, written, span.bytes);
      }
    }
    streamAt += chunk.bytes;
  }
  if (!WriteAll(file, piece.data(), filled)) return false;
  if (progress.show) progress.show(progress.context, written + int64_t(filled), span.bytes);
  return true;
}

}  // namespace

AudioSpan AudioOfFrames(const ReferenceAvi &avi, int32_t start, int32_t count) {
  AudioSpan span;
  if (!avi.hasAudio()) return span;
  // The whole run takes all the audio bytes, with no rounding from frame times.
  if (start == 0 && count == avi.frameCount()) {
    span.bytes = avi.audioBytes;
    return span;
  }
  const int64_t block = avi.audio.blockAlign;
  const int64_t first =
      AudioSampleAtFrame(start, avi.scale, avi.rate, avi.audio.sampleRate) * block;
  const int64_t end =
      AudioSampleAtFrame(start + count, avi.scale, avi.rate, avi.audio.sampleRate) * block;
  // Both ends are clamped to the audio there is, so a span past the end is shortened, possibly to
  // zero bytes.
  span.first = first < avi.audioBytes ? first : avi.audioBytes;
  span.bytes = (end < avi.audioBytes ? end : avi.audioBytes) - span.first;
  return span;
}

double AudioSeconds(const ReferenceAvi &avi, int64_t bytes) {
  const double bytesPerSecond = double(avi.audio.blockAlign) * double(avi.audio.sampleRate);
  // E.g. 192000 bytes at block 4 and 48000 Hz are 1 second; a zero rate or block gives 0.
  return bytesPerSecond > 0 ? double(bytes) / bytesPerSecond : 0;
}

bool WriteWavFile(const std::string &aviPath, const ReferenceAvi &avi, AudioSpan span,
                  const std::string &wavPath, std::string *error, const WavProgress &progress,
                  uint64_t riffLimit) {
  FileReader reader;
  if (!OpenFileReader(aviPath, &reader)) {
    *error = aviPath + ": cannot be opened for its audio";
    return false;
  }
  const HANDLE file = CreateFileW(Widen(wavPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = file != INVALID_HANDLE_VALUE;
  if (written) {
    const std::vector<uint8_t> header =
        WavFileHeader(avi.audioFormat, avi.audio, span.bytes, riffLimit);
    const uint8_t pad = 0;
    written = WriteAll(file, header.data(), header.size()) &&
              CopyAudio(&reader, avi, span, file, progress) &&
              (!(span.bytes & 1) || WriteAll(file, &pad, 1));
    // CloseHandle comes first so the file is closed even when a write failed.
    written = CloseHandle(file) && written;
  }
  CloseFileReader(&reader);
  if (!written) *error = wavPath + ": the WAV file could not be written";
  return written;
}
