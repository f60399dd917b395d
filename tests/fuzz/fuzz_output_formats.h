#pragma once
// What the sweep knows of outputs without asking the codec: the colour
// library's table of the formats the codec offers (the codec's own source of
// sizes and conversions), from which it draws the outputs it proposes, and
// what an output of that table holds at a size (the frame converted, or black).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_random.h"
#include "output_format.h"
#include "test_frames.h"

// The table's formats a VfW application can name (RGB24, RGB32 and the YUV
// formats), in table order.
const std::vector<const OutputFormat *> &OfferedFormats();

// An output header the sweep proposes: mostly one of the offered formats,
// else the tokens passed through (ZVNR), or hostile: a compression no table
// holds, an offered compression at another bit count, a lower-case FOURCC.
FuzzFormat RandomOutputFormat(FuzzRandom &random, bool allowTruncated);

// The offered format a header names, or null.
const OutputFormat *OfferedFormatOf(const BITMAPINFOHEADER &header);

// The image size the table gives for the header's format at its width and
// height; false when the header names no offered format, or one that cannot
// hold that size (odd where it halves, none, or past a 32-bit count).
bool TableImageBytes(const BITMAPINFOHEADER &header, size_t *bytes);

// Frame `frame` of `project` in the header's offered format, at the header's
// size, by the colour library's conversion under the rules of this process's
// environment (the codec reads the same environment); empty when the table
// does not make it.
std::vector<uint8_t> FrameInFormat(const BITMAPINFOHEADER &header, const TestProject &project,
                                   int32_t frame);

// Black in the header's offered format, likewise.
std::vector<uint8_t> BlackInFormat(const BITMAPINFOHEADER &header);
