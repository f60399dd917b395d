#pragma once
// Where zvclient's decoded frames go: a raw file, BMP files in a folder and a
// contact sheet. Every one is opened, or its folder tried, before the first
// frame is decoded, so that a path that cannot be written costs no decoding.
#include <cstdint>
#include <string>
#include <vector>

#include "client_options.h"
#include "contact_sheet.h"
#include "output_file.h"

struct ClientOutputs {
  int32_t width = 0, height = 0;  // of the frames
  size_t imageBytes = 0;          // of one decoded image in the output format
  OutputFile raw;                 // --raw
  std::string bmpFolder;          // --bmp
  OutputFile sheet;               // --sheet
  // The sheet's frames: their positions in the list decoded, in order, and
  // a cell for each, filled as they come.
  std::vector<size_t> picks;
  std::vector<SheetCell> cells;
  size_t imagesWritten = 0;  // to the raw file
  size_t bmpWritten = 0;
};

// Opens what the options name, for frames of `width` x `height` whose decoded
// images are `imageBytes` long, and a list of `listed` frames; false with
// "cannot write PATH: REASON".
bool OpenClientOutputs(const ClientOptions &options, int32_t width, int32_t height,
                       size_t imageBytes, size_t listed, ClientOutputs *outputs,
                       std::string *error);

// Frame `frame`, at `position` in the list decoded: its image (null when it
// did not come) goes to each output.
bool WriteDecodedFrame(ClientOutputs *outputs, size_t position, int32_t frame, const uint8_t *image,
                       std::string *error);

// Draws and writes the sheet (frames never asked for are marked as not
// delivered) and closes every file.
bool FinishClientOutputs(ClientOutputs *outputs, const std::vector<int32_t> &frames,
                         std::string *error);

// Closes whatever is open, after a failure.
void AbandonClientOutputs(ClientOutputs *outputs);
