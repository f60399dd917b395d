#include "bmp_file.h"

#include <windows.h>

#include <cstdio>

#include "console_text.h"
#include "frame_formats.h"

bool WriteBmpFile(const std::string &path, const uint8_t *image, int32_t width, int32_t height) {
  const BITMAPINFOHEADER info = FrameImageFormat(width, height);
  const DWORD imageBytes = info.biSizeImage;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + imageBytes;
  FILE *out = _wfopen(Widen(path).c_str(), L"wb");
  if (!out) return false;
  const bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                  std::fwrite(&info, sizeof info, 1, out) == 1 &&
                  std::fwrite(image, 1, imageBytes, out) == imageBytes;
  return std::fclose(out) == 0 && ok;
}
