#pragma once
// The host's bottom-up B, G, R image (rows padded to four bytes) as the RGB
// layouts: itself, 32-bit pixels, or unpadded rows top first for an
// encoder's rawvideo input.
#include <cstdint>

// A 24-bit BI_RGB image of the same size is the frame image itself:
// FrameImageSize(width, height) bytes.
void CopyFrameImage(const uint8_t *image, int32_t width, int32_t height, uint8_t *out);

// BI_RGB 32-bit: B, G, R, 0 for each pixel, bottom row first, 4 x width x
// height bytes.
void ConvertToRgb32(const uint8_t *image, int32_t width, int32_t height, uint8_t *out);

enum class RawOrder { kBgr, kRgb };

// 3 x width x height bytes, top row first, rows not padded.
void ConvertToTopDown(const uint8_t *image, int32_t width, int32_t height, RawOrder order,
                      uint8_t *out);
