#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The header of a bottom-up 24-bit image with rows padded to four bytes, the
// frame image: what a BMP file holds and what a decompressor is asked for.
BITMAPINFOHEADER FrameImageHeader(int32_t width, int32_t height);

// Writes a bottom-up 24-bit image (rows padded to four bytes) as a BMP file
// at `path` (UTF-8).
bool WriteBmpFile(const std::string &path, const uint8_t *image, int32_t width, int32_t height);
