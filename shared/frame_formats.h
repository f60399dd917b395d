#pragma once
// The bitmap headers the system builds: the reference AVI's token format, the
// frame image a decompressor is asked for and a BMP file holds, and any other
// picture format, all from one shape so that no field is forgotten in one
// place and set in another.
#include <windows.h>

#include <cstdint>

// A picture of `width` x `height` in `compression` at `bitCount` bits per
// pixel, one plane, biSizeImage 0 (not stated) and every other field zero.
BITMAPINFOHEADER BitmapHeader(uint32_t compression, uint16_t bitCount, int32_t width,
                              int32_t height);

// The video format of the reference AVI: frame tokens under ZVNR, declared as
// 24 bits (the depth of the frames they stand for), size not stated.
BITMAPINFOHEADER TokenFormat(int32_t width, int32_t height);

// The frame image: 24-bit BI_RGB, bottom-up, rows padded to four bytes, with
// its size stated.
BITMAPINFOHEADER FrameImageFormat(int32_t width, int32_t height);
