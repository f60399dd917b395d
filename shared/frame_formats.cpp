/*
 * Builds every header from one helper that zeroes all fields first; the token format only adds the
 * ZVNR code, and the frame image adds BI_RGB and its size.
 */
#include "frame_formats.h"

#include "fourcc.h"
#include "frame_image.h"

BITMAPINFOHEADER BitmapHeader(uint32_t compression, uint16_t bitCount, int32_t width,
                              int32_t height) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = compression;
  return header;
}

BITMAPINFOHEADER TokenFormat(int32_t width, int32_t height) {
  return BitmapHeader(kFourCCZvnr, 24, width, height);
}

BITMAPINFOHEADER FrameImageFormat(int32_t width, int32_t height) {
  BITMAPINFOHEADER header = BitmapHeader(BI_RGB, 24, width, height);
  // This is the padded size both sides of the exchange compute. For width 3, a row of 9 bytes pads
  // to 12, so a 3x2 image states 24.
  header.biSizeImage = DWORD(FrameImageSize(width, height));
  return header;
}
