/*
 * Routes each decoded frame to the outputs the options name: a raw file, numbered BMP files in a
 * folder and a contact sheet. OpenClientOutputs must run before decoding starts. WriteDecodedFrame
 * is then called once per position of the decoded list, in increasing order. The run ends with
 * FinishClientOutputs, or with AbandonClientOutputs after a failure. The sheet's cells collect
 * while frames arrive and are drawn only at the finish.
 */
#include "client_outputs.h"

#include <cstdio>

#include "bmp_file.h"
#include "console_text.h"
#include "sheet_layout.h"

bool OpenClientOutputs(const ClientOptions &options, int32_t width, int32_t height,
                       size_t imageBytes, size_t listed, ClientOutputs *outputs,
                       std::string *error) {
  outputs->width = width;
  outputs->height = height;
  outputs->imageBytes = imageBytes;
  outputs->bmpFolder = options.bmpFolder;
  if (!options.rawFile.empty() && !CreateOutputFile(options.rawFile, &outputs->raw, error))
    return false;
  if (!options.bmpFolder.empty() && !FolderTakesFiles(options.bmpFolder, error)) return false;
  if (!options.sheetFile.empty()) {
    if (!CreateOutputFile(options.sheetFile, &outputs->sheet, error)) return false;
    // picks stays empty when no sheet is asked for, so WriteDecodedFrame then adds no cells.
    outputs->picks = SheetPicks(listed);
  }
  return true;
}

bool WriteDecodedFrame(ClientOutputs *outputs, size_t position, int32_t frame, const uint8_t *image,
                       std::string *error) {
  // Only the next pick is compared, so positions must come in increasing order: a pick that is
  // passed over is never matched again. A frame with no image still becomes a cell, marked not
  // delivered.
  if (outputs->cells.size() < outputs->picks.size() &&
      outputs->picks[outputs->cells.size()] == position) {
    SheetCell cell;
    cell.frame = frame;
    cell.delivered = image != nullptr;
    if (image) cell.image.assign(image, image + outputs->imageBytes);
    outputs->cells.push_back(std::move(cell));
  }
  if (!image) return true;
  if (outputs->raw.open()) {
    if (!WriteOutputFile(&outputs->raw, image, outputs->imageBytes, error)) return false;
    ++outputs->imagesWritten;
  }
  if (!outputs->bmpFolder.empty()) {
    char name[32];
    // Frame 42 gives "\frame_00042.bmp": the backslash joins it to the folder, and the padding
    // keeps names in frame order.
    std::snprintf(name, sizeof name, "\\frame_%05ld.bmp", long(frame));
    if (!WriteBmpFile(outputs->bmpFolder + name, image, outputs->width, outputs->height, error))
      return false;
    ++outputs->bmpWritten;
  }
  return true;
}

bool FinishClientOutputs(ClientOutputs *outputs, const std::vector<int32_t> &frames,
                         std::string *error) {
  bool ok = CloseOutputFile(&outputs->raw, error);
  if (!outputs->sheet.open()) return ok;
  // Frames the run ended before are cells too, marked: the sheet keeps its
  // shape and shows where the frames stopped.
  while (outputs->cells.size() < outputs->picks.size()) {
    SheetCell cell;
    // picks holds positions, so `frames` must be the same list that was decoded; the cell keeps
    // delivered false and no image.
    cell.frame = frames[outputs->picks[outputs->cells.size()]];
    outputs->cells.push_back(std::move(cell));
  }
  if (ok)
    ok = WriteContactSheet(&outputs->sheet, outputs->cells, outputs->width, outputs->height, error);
  std::string closing;
  // Closing is tried even after a failed write, but its error is reported only when nothing failed
  // before.
  if (!CloseOutputFile(&outputs->sheet, &closing) && ok) {
    *error = closing;
    ok = false;
  }
  return ok;
}

void AbandonClientOutputs(ClientOutputs *outputs) {
  std::string ignored;
  CloseOutputFile(&outputs->raw, &ignored);
  // The sheet is written last, whole: an abandoned one is an empty file that
  // no viewer opens.
  if (outputs->sheet.open()) {
    CloseOutputFile(&outputs->sheet, &ignored);
    DeleteFileW(Widen(outputs->sheet.path).c_str());
  }
}
