#include "wav_file.h"

#include <windows.h>

#include <vector>

#include "audio_rules.h"
#include "console_text.h"
#include "file_reader.h"
#include "little_endian.h"

namespace {

constexpr size_t kCopyBytes = 1 << 20;
constexpr uint16_t kWavePcm = 1;  // WAVE_FORMAT_PCM

// WAVEFORMATEX: wFormatTag at 0, nSamplesPerSec at 4, nBlockAlign at 12.
uint16_t FormatTag(const ReferenceAvi &avi) {
  return ReadLe16(&avi.audioFormat[0]);
}
uint32_t SampleRate(const ReferenceAvi &avi) {
  return ReadLe32(&avi.audioFormat[4]);
}
uint16_t BlockAlign(const ReferenceAvi &avi) {
  return ReadLe16(&avi.audioFormat[12]);
}

void Put32(std::vector<uint8_t> *out, uint32_t v) {
  uint8_t bytes[4];
  WriteLe32(bytes, v);
  out->insert(out->end(), bytes, bytes + 4);
}

void PutTag(std::vector<uint8_t> *out, const char *tag) {
  out->insert(out->end(), tag, tag + 4);
}

std::vector<uint8_t> WavHeader(const ReferenceAvi &avi, uint32_t dataBytes) {
  // PCM needs no cbSize; any other format keeps the whole record.
  const uint32_t formatBytes = FormatTag(avi) == kWavePcm ? 16 : uint32_t(avi.audioFormat.size());
  std::vector<uint8_t> header;
  PutTag(&header, "RIFF");
  Put32(&header, 4 + 8 + formatBytes + (formatBytes & 1) + 8 + dataBytes + (dataBytes & 1));
  PutTag(&header, "WAVE");
  PutTag(&header, "fmt ");
  Put32(&header, formatBytes);
  header.insert(header.end(), avi.audioFormat.begin(), avi.audioFormat.begin() + formatBytes);
  if (formatBytes & 1) header.push_back(0);
  PutTag(&header, "data");
  Put32(&header, dataBytes);
  return header;
}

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
  for (const AudioChunk &chunk : reference.audioChunks) {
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
  if (start == 0 && count == avi.frameCount()) {
    span.bytes = avi.audioBytes;
    return span;
  }
  const int64_t block = BlockAlign(avi);
  const int64_t first = AudioSampleAtFrame(start, avi.scale, avi.rate, SampleRate(avi)) * block;
  const int64_t end =
      AudioSampleAtFrame(start + count, avi.scale, avi.rate, SampleRate(avi)) * block;
  span.first = first < avi.audioBytes ? first : avi.audioBytes;
  span.bytes = (end < avi.audioBytes ? end : avi.audioBytes) - span.first;
  return span;
}

double AudioSeconds(const ReferenceAvi &avi, int64_t bytes) {
  const double bytesPerSecond = double(BlockAlign(avi)) * double(SampleRate(avi));
  return bytesPerSecond > 0 ? double(bytes) / bytesPerSecond : 0;
}

bool WriteWavFile(const std::string &aviPath, const ReferenceAvi &avi, AudioSpan span,
                  const std::string &wavPath, std::string *error, const WavProgress &progress) {
  if (span.bytes > int64_t(UINT32_MAX) - 64) {
    *error = "the audio is too long for a WAV file";
    return false;
  }
  FileReader reader;
  if (!OpenFileReader(aviPath, &reader)) {
    *error = aviPath + ": cannot be opened for its audio";
    return false;
  }
  const HANDLE file = CreateFileW(Widen(wavPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = file != INVALID_HANDLE_VALUE;
  if (written) {
    const std::vector<uint8_t> header = WavHeader(avi, uint32_t(span.bytes));
    const uint8_t pad = 0;
    written = WriteAll(file, header.data(), header.size()) &&
              CopyAudio(&reader, avi, span, file, progress) &&
              (!(span.bytes & 1) || WriteAll(file, &pad, 1));
    written = CloseHandle(file) && written;
  }
  CloseFileReader(&reader);
  if (!written) *error = wavPath + ": the WAV file could not be written";
  return written;
}
