/*
 * Builds the bytes that come before the audio in a WAV file: the RIFF or RF64 tag and size, WAVE,
 * a ds64 chunk only for RF64, the fmt chunk and the data chunk's header. The helpers append
 * little-endian 32- and 64-bit values and four-byte tags to one growing vector, in the order the
 * file needs them.
 */
#include "wav_header.h"

namespace {

constexpr uint32_t kDs64Bytes = 28;  // three 64-bit sizes and an empty table

// Least significant byte first, as RIFF stores every size.
void Put32(std::vector<uint8_t> *out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

void Put64(std::vector<uint8_t> *out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t> *out, const char *tag) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> WavFileHeader(const std::vector<uint8_t> &record, const AviAudioFormat &format,
                                   int64_t dataBytes, uint64_t riffLimit) {
  // PCM needs no cbSize; any other format keeps the whole record.
  const uint32_t formatBytes = format.tag == kWaveFormatPcm ? 16 : uint32_t(record.size());
  const uint64_t data = uint64_t(dataBytes);
  // Everything after the RIFF size field: WAVE (4), the fmt chunk's header (8), its body and pad,
  // the data chunk's header (8), the audio and its pad. For example, 16-byte PCM with 1000 bytes
  // of audio gives 4 + 8 + 16 + 8 + 1000 = 1036.
  const uint64_t plainRiff = 4 + 8 + formatBytes + (formatBytes & 1) + 8 + data + (data & 1);
  const bool rf64 = plainRiff > riffLimit;
  std::vector<uint8_t> header;
  PutTag(&header, rf64 ? "RF64" : "RIFF");
  Put32(&header, rf64 ? 0xFFFFFFFFu : uint32_t(plainRiff));
  PutTag(&header, "WAVE");
  if (rf64) {
    PutTag(&header, "ds64");
    Put32(&header, kDs64Bytes);
    // The RF64 size also counts the ds64 chunk: its 8-byte header and 28-byte body, so plainRiff +
    // 36.
    Put64(&header, plainRiff + 8 + kDs64Bytes);
    Put64(&header, data);
    // The sample count is whole blocks of audio; a blockAlign of zero writes 0 instead of dividing
    // by zero.
    Put64(&header, format.blockAlign ? data / format.blockAlign : 0);
    Put32(&header, 0);
  }
  PutTag(&header, "fmt ");
  Put32(&header, formatBytes);
  // For PCM only the first 16 bytes of the record are kept, so the record must hold at least
  // formatBytes bytes.
  header.insert(header.end(), record.begin(), record.begin() + formatBytes);
  // An odd fmt body gets a pad byte, the same one that plainRiff counts.
  if (formatBytes & 1) header.push_back(0);
  PutTag(&header, "data");
  Put32(&header, rf64 ? 0xFFFFFFFFu : uint32_t(data));
  return header;
}
