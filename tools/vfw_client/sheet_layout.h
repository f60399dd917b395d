#pragma once
// Where each frame goes on a contact sheet: a grid of up to kSheetCells cells,
// kSheetColumns across, each a label band with the frame number over the
// picture. Frames up to kSheetCellWidth wide keep their own size (so a
// picture can be checked pixel for pixel); wider ones are scaled down to it.
#include <cstdint>
#include <vector>

constexpr int kSheetCells = 16;
constexpr int kSheetColumns = 4;
constexpr int kSheetCellWidth = 320;
constexpr int kSheetLabelHeight = 16;
constexpr int kSheetGap = 4;

struct SheetLayout {
  int32_t columns = 0, rows = 0;
  int32_t pictureWidth = 0, pictureHeight = 0;  // each cell's picture
  int32_t width = 0, height = 0;                // the whole sheet
};

inline SheetLayout LayOutSheet(int32_t cells, int32_t frameWidth, int32_t frameHeight) {
  SheetLayout layout;
  layout.columns = cells < kSheetColumns ? cells : kSheetColumns;
  layout.rows = layout.columns ? (cells + layout.columns - 1) / layout.columns : 0;
  layout.pictureWidth = frameWidth <= kSheetCellWidth ? frameWidth : kSheetCellWidth;
  layout.pictureHeight =
      frameWidth <= kSheetCellWidth
          ? frameHeight
          : int32_t((int64_t(frameHeight) * kSheetCellWidth + frameWidth / 2) / frameWidth);
  if (layout.pictureHeight < 1) layout.pictureHeight = 1;
  layout.width = kSheetGap + layout.columns * (layout.pictureWidth + kSheetGap);
  layout.height = kSheetGap + layout.rows * (kSheetLabelHeight + layout.pictureHeight + kSheetGap);
  return layout;
}

// The top-left corner of cell `index`'s label band, from the sheet's top;
// its picture starts kSheetLabelHeight below.
inline void SheetCellOrigin(const SheetLayout &layout, int32_t index, int32_t *x, int32_t *y) {
  *x = kSheetGap + (index % layout.columns) * (layout.pictureWidth + kSheetGap);
  *y =
      kSheetGap + (index / layout.columns) * (kSheetLabelHeight + layout.pictureHeight + kSheetGap);
}

// The positions in a list of `count` chosen frames that go on the sheet: all
// of them up to kSheetCells, else kSheetCells spread evenly from the first to
// the last.
inline std::vector<size_t> SheetPicks(size_t count) {
  std::vector<size_t> picks;
  if (count <= size_t(kSheetCells)) {
    for (size_t i = 0; i < count; ++i) picks.push_back(i);
    return picks;
  }
  for (size_t i = 0; i < size_t(kSheetCells); ++i)
    picks.push_back(i * (count - 1) / (kSheetCells - 1));
  return picks;
}
