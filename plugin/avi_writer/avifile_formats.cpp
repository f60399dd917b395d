/*
 * Builds the AVIFile stream headers and formats for the reference AVI's video stream and 16-bit
 * PCM audio stream, and checks audio sizes against 32-bit fields. Each builder zeroes its struct
 * first, so every field it does not set reads as zero.
 */
#include "avifile_formats.h"

#include <cstring>

#include "fourcc.h"
#include "frame_formats.h"

AVISTREAMINFOA VideoStreamInfo(int32_t width, int32_t height, uint32_t rate, uint32_t scale) {
  AVISTREAMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.fccType = kFourCCVids;
  info.fccHandler = kFourCCZvnr;
  info.dwScale = scale;
  info.dwRate = rate;
  info.rcFrame.left = 0;
  info.rcFrame.top = 0;
  info.rcFrame.right = width;
  info.rcFrame.bottom = height;
  return info;
}

IdentifiedVideoFormat VideoFormatOfRun(int32_t width, int32_t height, const RunIdentity &identity) {
  IdentifiedVideoFormat format;
  std::memset(&format, 0, sizeof format);
  format.header = TokenFormat(width, height);
  if (identity.stated()) {
    WriteIdentityRecord(format.record, identity);
    // With an identity stated, biSize grows to kIdentifiedFormatBytes so that the record counts as
    // part of the format.
    format.header.biSize = DWORD(kIdentifiedFormatBytes);
  }
  return format;
}

AVISTREAMINFOA AudioStreamInfo(uint32_t blockSize, uint32_t sampleRate) {
  AVISTREAMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.fccType = kFourCCAuds;
  info.fccHandler = 0;
  info.dwScale = blockSize;
  // AudioRateFits tells whether this product fits in 32 bits; for example, 4-byte frames at 48000
  // Hz give 192000.
  info.dwRate = blockSize * sampleRate;
  info.dwSampleSize = blockSize;
  return info;
}

WAVEFORMATEX AudioFormat(uint32_t channels, uint32_t blockSize, uint32_t sampleRate) {
  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof format);
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = WORD(channels & 0xFFFF);
  format.nSamplesPerSec = sampleRate;
  format.nAvgBytesPerSec = sampleRate * blockSize;
  format.nBlockAlign = WORD(blockSize & 0xFFFF);
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  return format;
}

bool AudioRateFits(uint32_t blockSize, uint32_t sampleRate) {
  return uint64_t(blockSize) * sampleRate <= UINT32_MAX;
}

int32_t AudioByteCount(int32_t frames, uint32_t blockSize) {
  const int64_t bytes = int64_t(frames) * int64_t(blockSize);
  // Negative frames, or a product past INT32_MAX such as 600000000 frames of 4 bytes, give -1,
  // which Avi1FileBytes takes as too large.
  if (frames < 0 || bytes > INT32_MAX) return -1;
  return int32_t(bytes);
}
