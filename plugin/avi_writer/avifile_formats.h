#pragma once
// The stream descriptions and formats of the reference AVI, built from the
// run's values. Everything not named here is zero.
#include <windows.h>
// mmsystem.h and vfw.h build on the types of windows.h.
#include <mmsystem.h>
#include <vfw.h>

#include <cstdint>

#include "run_identity.h"

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the video format is 40 bytes");
static_assert(sizeof(WAVEFORMATEX) == 18, "the audio format is 18 bytes");

// `vids`/`ZVNR`, the frame rate rate/scale and the frame rectangle.
AVISTREAMINFOA VideoStreamInfo(int32_t width, int32_t height, uint32_t rate, uint32_t scale);

// The token format (frame_formats.h) followed by the record that names the run which wrote the
// file, biSize counting it; without a stated identity, the header alone.
// Readers that know nothing of the record skip it by biSize, as they skip
// any codec's extra bytes.
struct IdentifiedVideoFormat {
  BITMAPINFOHEADER header;
  uint8_t record[kRunIdentityRecordBytes];
};
static_assert(sizeof(IdentifiedVideoFormat) == kIdentifiedFormatBytes, "no padding");
IdentifiedVideoFormat VideoFormatOfRun(int32_t width, int32_t height, const RunIdentity &identity);

// `auds`, one sample per block: scale and sample size blockSize, rate
// blockSize * sampleRate.
AVISTREAMINFOA AudioStreamInfo(uint32_t blockSize, uint32_t sampleRate);

// 16-bit PCM; channels and block alignment keep their low 16 bits.
WAVEFORMATEX AudioFormat(uint32_t channels, uint32_t blockSize, uint32_t sampleRate);

// False when blockSize * sampleRate does not fit the 32-bit rate fields.
bool AudioRateFits(uint32_t blockSize, uint32_t sampleRate);

// The byte count of `frames` sample frames, or -1 when it is negative or does
// not fit the 32-bit byte count of a write.
int32_t AudioByteCount(int32_t frames, uint32_t blockSize);
