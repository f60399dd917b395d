/*
 * Writes a BMP as three pieces in order: the file header, the info header from FrameImageFormat,
 * and as many image bytes as that header gives. WriteBmpFile wraps this in creating and closing
 * the file.
 */
#include "bmp_file.h"

#include "frame_formats.h"

bool WriteBmpTo(OutputFile *file, const uint8_t *image, int32_t width, int32_t height,
                std::string *error) {
  const BITMAPINFOHEADER info = FrameImageFormat(width, height);
  const DWORD imageBytes = info.biSizeImage;
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;  // "BM"
  // 14 + 40 = 54 bytes, so the pixels follow the two headers directly.
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = header.bfOffBits + imageBytes;
  return WriteOutputFile(file, &header, sizeof header, error) &&
         WriteOutputFile(file, &info, sizeof info, error) &&
         WriteOutputFile(file, image, imageBytes, error);
}

bool WriteBmpFile(const std::string &path, const uint8_t *image, int32_t width, int32_t height,
                  std::string *error) {
  OutputFile file;
  if (!CreateOutputFile(path, &file, error)) return false;
  std::string closing;
  const bool written = WriteBmpTo(&file, image, width, height, error);
  const bool closed = CloseOutputFile(&file, &closing);
  // A writing error is kept over a closing error; the closing one is reported only when writing
  // succeeded.
  if (written && !closed) *error = closing;
  return written && closed;
}
