/*
 * Draws the contact sheet with GDI into a DIB section, then hands its bits to WriteBmpTo.
 * LayOutSheet fixes the sheet's size and each picture's size from the cell count. Every cell gets
 * its frame number as a label. Under the label goes either the frame scaled into the picture area
 * or a crossed dark red field. The section uses FrameImageFormat, the same layout as the frames,
 * so its bits can be written out once GDI has flushed.
 */
#include "contact_sheet.h"

#include <windows.h>

#include "bmp_file.h"
#include "console_text.h"
#include "frame_formats.h"

namespace {

constexpr COLORREF kBackground = RGB(48, 48, 48);
constexpr COLORREF kLabelText = RGB(255, 255, 255);
constexpr COLORREF kFailedCell = RGB(96, 0, 0);
constexpr COLORREF kFailedMark = RGB(255, 64, 64);

// The brush is made and deleted on each call; FillRect takes it directly, so nothing is selected
// into the DC.
void Fill(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  const RECT area = {x, y, x + width, y + height};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// The text sits 2 pixels right and 1 down in the label strip; the TRANSPARENT background mode lets
// the sheet's fill show behind it.
void DrawLabel(HDC dc, int x, int y, const std::wstring &text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutW(dc, x + 2, y + 1, text.c_str(), int(text.size()));
}

void DrawPicture(HDC dc, const SheetLayout &layout, int x, int y, const SheetCell &cell,
                 int32_t width, int32_t height) {
  BITMAPINFO source = {};
  source.bmiHeader = FrameImageFormat(width, height);
  // HALFTONE averages the pixels a scaled-down cell covers; at the frame's
  // own size the copy is exact.
  SetStretchBltMode(dc, HALFTONE);
  // After HALFTONE is chosen, the brush origin has to be set again for the halftone pattern to
  // line up.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  // The whole frame, from 0,0 to width x height, is scaled into the picture area. cell.image must
  // hold a full frame in that format.
  StretchDIBits(dc, x, y, layout.pictureWidth, layout.pictureHeight, 0, 0, width, height,
                cell.image.data(), &source, DIB_RGB_COLORS, SRCCOPY);
}

// A cell whose frame did not come: a dark red field crossed out, so that it
// is never taken for a black frame.
void DrawFailed(HDC dc, const SheetLayout &layout, int x, int y) {
  Fill(dc, x, y, layout.pictureWidth, layout.pictureHeight, kFailedCell);
  HPEN pen = CreatePen(PS_SOLID, 1, kFailedMark);
  HGDIOBJ previous = SelectObject(dc, pen);
  // LineTo leaves out its end point, so the second diagonal runs from x + width - 1 to x - 1 to
  // reach the opposite corners.
  MoveToEx(dc, x, y, nullptr);
  LineTo(dc, x + layout.pictureWidth, y + layout.pictureHeight);
  MoveToEx(dc, x + layout.pictureWidth - 1, y, nullptr);
  LineTo(dc, x - 1, y + layout.pictureHeight);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

}  // namespace

bool WriteContactSheet(OutputFile *file, const std::vector<SheetCell> &cells, int32_t width,
                       int32_t height, std::string *error) {
  // Each cell is a strip of kSheetLabelHeight for the label with the picture below it.
  const SheetLayout layout = LayOutSheet(int32_t(cells.size()), width, height);
  BITMAPINFO sheetInfo = {};
  sheetInfo.bmiHeader = FrameImageFormat(layout.width, layout.height);
  // A memory DC without a window; CreateDIBSection returns the pixels in `bits` so they can be
  // written straight to the file.
  HDC dc = CreateCompatibleDC(nullptr);
  void *bits = nullptr;
  HBITMAP sheet =
      dc ? CreateDIBSection(dc, &sheetInfo, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  // Either failure is reported with the sheet's size, such as "cannot make a picture of 1280x960".
  if (!sheet) {
    if (dc) DeleteDC(dc);
    *error = file->path + ": cannot make a picture of " + std::to_string(layout.width) + "x" +
             std::to_string(layout.height);
    return false;
  }
  HGDIOBJ previousBitmap = SelectObject(dc, sheet);
  // The bitmap and font that were selected before are kept so they can be put back before the
  // sheet and DC are deleted.
  HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  Fill(dc, 0, 0, layout.width, layout.height, kBackground);
  for (size_t i = 0; i < cells.size(); ++i) {
    int32_t x = 0, y = 0;
    SheetCellOrigin(layout, int32_t(i), &x, &y);
    const SheetCell &cell = cells[i];
    const std::wstring number = std::to_wstring(cell.frame);
    if (cell.delivered) {
      DrawLabel(dc, x, y, number, kLabelText);
      DrawPicture(dc, layout, x, y + kSheetLabelHeight, cell, width, height);
    } else {
      DrawLabel(dc, x, y, number + L" failed", kFailedMark);
      DrawFailed(dc, layout, x, y + kSheetLabelHeight);
    }
  }
  // GDI may batch drawing calls; without the flush, the bits could be read before every cell is in
  // them.
  GdiFlush();
  const bool written =
      WriteBmpTo(file, static_cast<const uint8_t *>(bits), layout.width, layout.height, error);
  // Restored before deleting: a bitmap still selected into a DC cannot be deleted.
  SelectObject(dc, previousFont);
  SelectObject(dc, previousBitmap);
  DeleteObject(sheet);
  DeleteDC(dc);
  return written;
}
