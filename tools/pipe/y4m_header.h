#pragma once
// The YUV4MPEG2 headers: one for the stream, one before each frame's planes.
#include <cstdint>
#include <string>

#include "colour_rules.h"

// "YUV4MPEG2 W.. H.. F.. Ip A1:1 C.. XCOLORRANGE=..\n": the frame rate as a
// reduced fraction, progressive, square pixels, the chroma layout and the
// range tag that ffmpeg reads.
std::string Y4mStreamHeader(int32_t width, int32_t height, uint32_t rate, uint32_t scale,
                            Chroma chroma, SampleRange range);

constexpr char kY4mFrameHeader[] = "FRAME\n";
constexpr int32_t kY4mFrameHeaderBytes = sizeof kY4mFrameHeader - 1;
