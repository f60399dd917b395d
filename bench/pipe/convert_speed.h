#pragma once
// Each conversion of a frame image next to a plain memcpy of it, in one
// process, interleaved so that both see the same load.
#include <cstdint>

// Prints one line per conversion: median time per frame, frames per second
// and the time against memcpy of the frame image.
void PrintConvertSpeed(int32_t width, int32_t height, int rounds);
