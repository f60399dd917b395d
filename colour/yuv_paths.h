#pragma once
// The Y'CbCr conversion of yuv_rows.h compiled once for each vector width;
// yuv_frame.cpp chooses. The 256-bit one may run only where WidestVectors()
// says so.
#include <cstdint>

#include "colour_rules.h"
#include "yuv_frame.h"

void ConvertYuvRows128(const YuvLayout &layout, const YuvWeights &weights, const uint8_t *image,
                       int64_t stride, int32_t width, int32_t height, uint8_t *out);
void ConvertYuvRows256(const YuvLayout &layout, const YuvWeights &weights, const uint8_t *image,
                       int64_t stride, int32_t width, int32_t height, uint8_t *out);
