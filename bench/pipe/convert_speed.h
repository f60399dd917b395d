#pragma once
// Each output format's conversion of a frame image (the colour library's
// table: the codec's formats and the pipe's layouts) next to the RGB24 one,
// a plain copy of the image, in one process, interleaved so that all see the
// same load.
#include <cstdint>

// Prints one line per format: median time per frame, frames per second, and
// frames per second against the RGB24 copy's.
void PrintConvertSpeed(int32_t width, int32_t height, int rounds);
