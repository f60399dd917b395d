#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "output_file.h"

// Writes a bottom-up 24-bit image (rows padded to four bytes) as a BMP file
// into `file`, opened already. False with "cannot write PATH: REASON".
bool WriteBmpTo(OutputFile *file, const uint8_t *image, int32_t width, int32_t height,
                std::string *error);

// The same into a new file at `path` (UTF-8).
bool WriteBmpFile(const std::string &path, const uint8_t *image, int32_t width, int32_t height,
                  std::string *error);
