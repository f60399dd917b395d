#pragma once
// What zvpipe sends, in words: the line it states at the start, and the
// input options an encoder (ffmpeg) needs to read it, so that nobody copies
// the size and rate by hand.
#include <cstdint>
#include <string>

#include "pipe_options.h"

// "30000/1001", "25/1": the frame rate as a reduced fraction, with `between`
// between the two numbers.
std::string ReducedRate(uint32_t rate, uint32_t scale, const char *between);

// "640x360 at 30000/1001 fps, yuv420p (Y4M), 300 frames".
std::string DescribeStream(const PipeOptions &options, int32_t width, int32_t height, uint32_t rate,
                           uint32_t scale, int32_t frames);

// ffmpeg's options before "-i -" for the stream: "-f yuv4mpegpipe" for Y4M,
// whose header says the rest; for raw frames the format, pixel layout, size
// and rate, and for raw YUV the matrix and range it was converted with.
std::string FfmpegInputOptions(const PipeOptions &options, int32_t width, int32_t height,
                               uint32_t rate, uint32_t scale);
