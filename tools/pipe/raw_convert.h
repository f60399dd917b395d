#pragma once
// The host's bottom-up B, G, R image as raw 24-bit frames for an encoder's
// rawvideo input: top row first, rows not padded.
#include <cstdint>

enum class RawOrder { kBgr, kRgb };

// Writes 3 x width x height bytes to `out`.
void ConvertToRaw(const uint8_t *image, int32_t width, int32_t height, RawOrder order,
                  uint8_t *out);
