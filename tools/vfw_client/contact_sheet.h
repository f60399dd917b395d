#pragma once
// A contact sheet: chosen frames in a grid, each under its frame number, drawn
// with GDI into a 24-bit DIB section and written as one BMP file.
#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"
#include "sheet_layout.h"

struct SheetCell {
  int32_t frame = 0;
  bool delivered = false;
  std::vector<uint8_t> image;  // the frame image (bottom-up 24-bit) when delivered
};

// Draws `cells` (at most kSheetCells) of frames `width` x `height` and writes
// the sheet into `file`, opened already. A frame that was not delivered is a
// marked empty cell, never a black picture. False with the reason on failure.
bool WriteContactSheet(OutputFile *file, const std::vector<SheetCell> &cells, int32_t width,
                       int32_t height, std::string *error);
