#pragma once
// The rules of zvpipe's Y'CbCr output, all in one place.
//
// Input: the host's frame image, B, G, R bytes, bottom row first, rows padded
// to four bytes. Output: 8-bit planes, top row first: Y' (width x height),
// then Cb and Cr (ChromaWidth x ChromaHeight each).
//
// Matrix: Kr, Kb = 0.299, 0.114 (BT.601) or 0.2126, 0.0722 (BT.709), and
// Kg = 1 - Kr - Kb. With E = Kr R + Kg G + Kb B (R, G, B in 0..255):
//   Y' = oy + sy E
//   Cb = 128 + sc (B - E) / (2 (1 - Kb))
//   Cr = 128 + sc (R - E) / (2 (1 - Kr))
// limited range: oy = 16, sy = 219/255, sc = 224/255 (Y' 16..235, C 16..240);
// full range: oy = 0, sy = sc = 1 (Y' 0..255, C 0.5..255.5).
//
// Fixed point: each output is wb B + wg G + wr R with 16-bit weights of 15
// fraction bits. The weights of R and B are the real ones times 2^15,
// rounded to nearest; the weight of G is what makes the three add up exactly:
// round(sy 2^15) for Y' (so black and white land on 16 and 235, or 0 and
// 255) and 0 for Cb and Cr (so every grey has Cb = Cr = 128 exactly).
//
// Chroma subsampling averages before it rounds: B, G, R stand for the sums
// over the n pixels of a chroma sample's block (n = 1 for 4:4:4; 2 side by
// side for 4:2:2; 2 x 2 for 4:2:0), and the shift is 15 + log2 n. So a chroma
// sample is the chroma of its block's mean colour, rounded once. At an odd
// right or bottom edge the last column or row stands in for the missing one.
// 4:2:0 chroma sits centred between its two rows and columns (Y4M's 420jpeg).
//
//   sample = (wb B + wg G + wr R + (o << shift) + (1 << (shift - 1))) >> shift
//
// o = oy for Y', 128 for Cb and Cr; the shift floors, so halves round up;
// the result is clamped to 0..255, which only full-range chroma can leave
// (255.5 rounds to 256 and is clamped to 255).
//
// Exactness: the R and B weights are within 0.5 of the real coefficients
// times 2^15, the G weight within 1.5 (it carries the other two's rounding),
// so before rounding a sample (or a block's mean) is within
// 2.5 x 255 / 2^15 < 0.02 of the real-valued formula: it is that formula
// rounded to nearest, or one off where the formula lies within 0.02 of a
// half (convert_test checks the 0.02).
//
// Measured against ffmpeg 5.1 converting the same frames (tests/pipe: the
// scale filter with the same out_color_matrix and out_range, sws_flags
// area+accurate_rnd+full_chroma_int): 4:4:4, 4:2:2 and 4:2:0 within 1 of it
// in every sample of every frame. ffmpeg subsamples an odd size off the block
// grid (as a scale to the rounded-up chroma size); there every chroma sample
// is within 1 of ffmpeg's 4:4:4 chroma averaged over its block. ffmpeg's
// default bicubic 4:2:0 filter lies up to 4 away from the block average.
#include <cstdint>

enum class Matrix { kBt601, kBt709 };
enum class SampleRange { kLimited, kFull };
enum class Chroma { k420, k422, k444 };

// One output plane's rule: the weights of B, G and R, the offset and rounding
// already shifted into `bias`, and the shift.
struct SampleWeights {
  int16_t b, g, r;
  int32_t bias;
  int shift;
};

struct YuvWeights {
  SampleWeights y, cb, cr;
};

YuvWeights WeightsFor(Matrix matrix, SampleRange range, Chroma chroma);

// The chroma planes' size; an odd luma size rounds up.
int32_t ChromaWidth(int32_t width, Chroma chroma);
int32_t ChromaHeight(int32_t height, Chroma chroma);

// Bytes of one frame's three planes.
int64_t YuvFrameBytes(int32_t width, int32_t height, Chroma chroma);

// The plain rule for one sample: what the vector code must match.
inline uint8_t WeighSample(const SampleWeights &w, int32_t b, int32_t g, int32_t r) {
  const int32_t v = (w.b * b + w.g * g + w.r * r + w.bias) >> w.shift;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
