// The WAV file's header on both sides of the RIFF's 32-bit size, with the
// limit lowered so that a few bytes of audio cross it: a plain WAV up to the
// limit, RF64 with its ds64 sizes past it, the format record as the AVI
// holds it (16 bytes of PCM, or the whole WAVEFORMATEXTENSIBLE).
#include "wav_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "little_endian.h"

namespace {

uint64_t ReadLe64(const uint8_t *at) {
  return uint64_t(ReadLe32(at)) | uint64_t(ReadLe32(at + 4)) << 32;
}

std::string Tag(const std::vector<uint8_t> &bytes, size_t at) {
  return std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
}

// A WAVEFORMATEX of `channels` 16-bit channels at 48 kHz, extensible or not.
std::vector<uint8_t> Record(uint16_t channels, bool extensible, AviAudioFormat *format) {
  std::vector<uint8_t> record(extensible ? 40 : 18, 0);
  const uint16_t block = uint16_t(2 * channels);
  const uint32_t fields[] = {uint32_t(extensible ? 0xFFFE : 1) | uint32_t(channels) << 16, 48000,
                             48000u * block, block | 16u << 16};
  for (size_t i = 0; i < 4; ++i) WriteLe32(&record[4 * i], fields[i]);
  if (extensible) {
    WriteLe32(&record[16], 22 | 16u << 16);  // cbSize, the valid bits
    WriteLe32(&record[20], 0x3F);
    record[24] = 1;  // the PCM sub-format's first byte
  }
  EXPECT_TRUE(ParseAudioFormat(record.data(), record.size(), format));
  return record;
}

TEST(WavFileHeader, PlainUpToTheLimitAndRf64PastIt) {
  struct Case {
    const char *name;
    uint16_t channels;
    bool extensible;
    int64_t dataBytes;
    uint64_t limit;
    bool rf64;
  };
  // A plain stereo file's RIFF holds 4 + 8 + 16 + 8 bytes around its audio.
  const Case cases[] = {
      {"stereo, far below the real limit", 2, false, 400, kRiffSizeLimit, false},
      {"stereo, at the limit", 2, false, 400, 436, false},
      {"stereo, one byte past it", 2, false, 400, 435, true},
      {"stereo, odd audio, the pad counted", 2, false, 401, 437, true},
      {"5.1 extensible, past the limit", 6, true, 1200, 1000, true},
      {"5.1 extensible, below it", 6, true, 1200, 2000, false},
      {"past 4 GiB at the real limit", 2, false, int64_t(5) << 30, kRiffSizeLimit, true},
      {"just below 4 GiB at the real limit", 2, false, int64_t(kRiffSizeLimit) - 37, kRiffSizeLimit,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AviAudioFormat format;
    const std::vector<uint8_t> record = Record(c.channels, c.extensible, &format);
    const std::vector<uint8_t> header = WavFileHeader(record, format, c.dataBytes, c.limit);
    const size_t formatBytes = c.extensible ? 40 : 16;
    const uint64_t pad = uint64_t(c.dataBytes) & 1;
    const uint64_t riff = 4 + 8 + formatBytes + 8 + uint64_t(c.dataBytes) + pad;
    ASSERT_EQ(Tag(header, 0), c.rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(Tag(header, 8), "WAVE");
    size_t at = 12;
    if (c.rf64) {
      EXPECT_EQ(ReadLe32(&header[4]), 0xFFFFFFFFu);
      ASSERT_EQ(Tag(header, at), "ds64");
      ASSERT_EQ(ReadLe32(&header[at + 4]), 28u);
      // The whole file less its first eight bytes, the audio, its sample frames.
      EXPECT_EQ(ReadLe64(&header[at + 8]), riff + 36);
      EXPECT_EQ(ReadLe64(&header[at + 16]), uint64_t(c.dataBytes));
      EXPECT_EQ(ReadLe64(&header[at + 24]), uint64_t(c.dataBytes) / (2u * c.channels));
      EXPECT_EQ(ReadLe32(&header[at + 32]), 0u);
      at += 36;
    } else {
      EXPECT_EQ(ReadLe32(&header[4]), riff);
    }
    ASSERT_EQ(Tag(header, at), "fmt ");
    ASSERT_EQ(ReadLe32(&header[at + 4]), formatBytes);
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + long(formatBytes),
                           header.begin() + long(at) + 8));
    at += 8 + formatBytes;
    ASSERT_EQ(Tag(header, at), "data");
    EXPECT_EQ(ReadLe32(&header[at + 4]), c.rf64 ? 0xFFFFFFFFu : uint32_t(c.dataBytes));
    EXPECT_EQ(header.size(), at + 8);
    // The file's size as the header tells it, against what is written.
    const uint64_t written = header.size() + uint64_t(c.dataBytes) + pad;
    EXPECT_EQ((c.rf64 ? ReadLe64(&header[20]) : ReadLe32(&header[4])) + 8, written);
  }
}

}  // namespace
