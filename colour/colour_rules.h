#pragma once
// The rules of every Y'CbCr image the product writes, all in one place: the
// codec's YUV formats and zvpipe's Y4M and raw YUV output.
//
// Input: the host's frame image, B, G, R bytes, bottom row first, rows padded
// to four bytes. Output: 8-bit Y', Cb and Cr samples, top row first.
//
// Matrix: Kr, Kb = 0.299, 0.114 (BT.601) or 0.2126, 0.0722 (BT.709), and
// Kg = 1 - Kr - Kb. With E = Kr R + Kg G + Kb B (R, G, B in 0..255):
//   Y' = oy + sy E
//   Cb = 128 + sc (B - E) / (2 (1 - Kb))
//   Cr = 128 + sc (R - E) / (2 (1 - Kr))
// limited range: oy = 16, sy = 219/255, sc = 224/255 (Y' 16..235, C 16..240);
// full range: oy = 0, sy = sc = 1 (Y' 0..255, C 0.5..255.5).
// By default the range is limited and the matrix BT.601 below 720 lines,
// BT.709 from 720 lines up (what players assume of an untagged stream).
//
// Chroma: each chroma sample is the formula applied to the mean colour of the
// pixels it covers: 1 (4:4:4), 2 side by side (4:2:2) or 2 x 2 (4:2:0). It
// sits at the centre of those pixels (for 4:2:0 between its two rows and its
// two columns, Y4M's 420jpeg; MPEG-2's left siting would need a filter over
// three columns, and no decoder of ours cares). At an odd right or bottom
// edge, which only the pipe's layouts allow, the last column or row stands in
// for the missing one.
//
// Fixed point, in 16-bit lanes so that eight samples take one vector and the
// multiplier SSE2 has for unsigned words (high half of the product) does the
// work:
//   m_c  = the block's sum of colour c times 256 / n (n its pixel count):
//          its mean in 1/256 steps, exact, 0..65280
//   t_c  = floor(m_c |w_c| / 2^16), with the sign of w_c
//   s    = bias + t_b + t_g + t_r, clamped to 0..65535
//   sample = s >> 8
// The weights w_c are the real coefficients times 2^16: those of B and R
// rounded to nearest; that of G takes what makes the three add up exactly to
// round(sy 2^16) for Y' (so black and white land on 16 and 235, or 0 and 255)
// and to 0 for Cb and Cr (so every grey has Cb = Cr = 128 exactly).
// bias = (offset + 1/2) 256: offset oy for Y', 128 for Cb and Cr; the half
// makes the final shift round to nearest.
// The terms of Y' are all positive and their sum stays below 65536. Cb and
// Cr subtract their two negative terms from the bias first (together at most
// 32640 of its 32896, so never below 0), then add the positive one; only full
// range's top of the scale passes 65535 (255.5 becomes 255).
//
// Exactness: each floor costs less than 1/256 (the sum's floors under 3/256
// for Y', under 2/256 for Cb and Cr), the weights are within 0.5 of the real
// ones times 2^16 (G's within 1.5), so before the final rounding a sample
// lies within 255 x 2.5 / 65536 + 3 / 256 < 0.022 of the real-valued
// formula: it is that formula rounded to nearest, or one off where the
// formula lies within 0.022 of a half. tests/colour checks the 0.022 over
// the colours and every format's samples against the formula, within it.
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

// The matrix and range one conversion follows.
struct ColourRules {
  Matrix matrix = Matrix::kBt601;
  SampleRange range = SampleRange::kLimited;
};

// BT.709 from 720 lines up, BT.601 below.
Matrix DefaultMatrix(int32_t height);

// Limited range, DefaultMatrix(height).
ColourRules DefaultRules(int32_t height);

// One sample's rule: the signed weights of B, G and R in 1/65536, and the
// bias in 1/256 (offset and rounding).
struct SampleWeights {
  int32_t b, g, r;
  int32_t bias;
};

struct YuvWeights {
  SampleWeights y, cb, cr;
};

YuvWeights WeightsFor(const ColourRules &rules);

// The plain rule for one sample from the means (m_b, m_g, m_r in 1/256):
// what the vector code must match exactly.
inline uint8_t WeighSample(const SampleWeights &w, int32_t mb, int32_t mg, int32_t mr) {
  const auto term = [](int32_t m, int32_t weight) {
    const int32_t t = int32_t(uint32_t(m) * uint32_t(weight < 0 ? -weight : weight) >> 16);
    return weight < 0 ? -t : t;
  };
  const int32_t s = w.bias + term(mb, w.b) + term(mg, w.g) + term(mr, w.r);
  return uint8_t((s < 0 ? 0 : s > 65535 ? 65535 : s) >> 8);
}

// The chroma planes' size; an odd luma size rounds up.
int32_t ChromaWidth(int32_t width, Chroma chroma);
int32_t ChromaHeight(int32_t height, Chroma chroma);
