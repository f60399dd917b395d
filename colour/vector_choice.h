#pragma once
// Which vector width the Y'CbCr conversions run with. Both write the same
// bytes; the 256-bit path (AVX2) only takes two blocks a step where the 128-bit
// one (SSE2, which every build may assume) takes one.
enum class VectorWidth { k128, k256 };

// The widest this processor and its system run: 256 where the processor has
// AVX2 and the system saves its registers, else 128.
VectorWidth WidestVectors();

// The width conversions use: WidestVectors() unless set otherwise. Setting a
// width wider than the widest is ignored. For tests, which run both.
VectorWidth ConversionVectors();
void SetConversionVectors(VectorWidth width);
