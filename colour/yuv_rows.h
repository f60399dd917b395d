#pragma once
// The row and block loops of the Y'CbCr conversion for every layout, written
// once over the vector operations of vector_sse2.h or vector_avx2.h (the
// including file includes one of them first); see yuv_frame.h. Everything
// here stays inside the including file.
#include <cstring>

#include "yuv_frame.h"
#include "yuv_kernels.h"

namespace {

// Where one block's output goes, already offset to the block's first pixel:
// the Y' row (the packed row for the packed layouts), the Y' row below it
// (4:2:0 only; null at an odd last row), the Cb and Cr rows (planar) or the
// Cb, Cr row (semi-planar, in `cb`).
struct BlockTargets {
  uint8_t *y0, *y1, *cb, *cr;
};

template <YuvPacking P>
constexpr bool kPacked = P == YuvPacking::kPackedYuyv || P == YuvPacking::kPackedUyvy;

// Y' of 16 pixels into `out` (and, with two lanes, of the next block's into
// `next`), and the means of their eight pairs.
COLOUR_INLINE void LumaAndPairMeans(const YuvVectors &w, const PixelMeans &p, uint8_t *out,
                                    uint8_t *next, Vec means[3]) {
  if (out) StoreLanes(out, next, WeighPixels<Sample::kY>(w.y, p));
  PairMeans(p, means);
}

// kLanes blocks of 32 pixels of one row (and of the row below it for 4:2:0):
// reads 96 bytes a block of each row and writes exactly the blocks' share of
// every target; `t` are the first block's targets, `u` the second's. The
// rows are taken one after the other and each half of a block on its own,
// so that the vectors alive at once nearly fit the registers.
template <Chroma C, YuvPacking P>
COLOUR_INLINE void ConvertBlock(const YuvVectors &w, const uint8_t *upper, const uint8_t *lower,
                                const BlockTargets &t, const BlockTargets &u) {
  Vec words[6];
  LoadBlock(upper, words);
  if constexpr (C == Chroma::k444) {
#pragma GCC unroll 6
    for (int h = 0; h < 2; ++h) {
      const PixelMeans a = MeansOf(words, h);
      StoreLanes(t.y0 + 16 * h, u.y0 + 16 * h, WeighPixels<Sample::kY>(w.y, a));
      StoreLanes(t.cb + 16 * h, u.cb + 16 * h, WeighPixels<Sample::kCb>(w.cb, a));
      StoreLanes(t.cr + 16 * h, u.cr + 16 * h, WeighPixels<Sample::kCr>(w.cr, a));
    }
    return;
  }
  Vec m[2][3];
  Vec cb[2], cr[2];
  if constexpr (kPacked<P>) {
#pragma GCC unroll 6
    for (int h = 0; h < 2; ++h) {
      const PixelMeans a = MeansOf(words, h);
      const Vec luma = WeighPixels<Sample::kY>(w.y, a);
      PairMeans(a, m[h]);
      cb[h] = Weigh<Sample::kCb>(w.cb, m[h][0], m[h][1], m[h][2]);
      cr[h] = Weigh<Sample::kCr>(w.cr, m[h][0], m[h][1], m[h][2]);
      const Vec c = InterleaveChroma(cb[h], cr[h]);
      const bool lumaFirst = P == YuvPacking::kPackedYuyv;
      StoreLanes(t.y0 + 32 * h, u.y0 + 32 * h, lumaFirst ? Unpacklo8(luma, c) : Unpacklo8(c, luma));
      StoreLanes(t.y0 + 32 * h + 16, u.y0 + 32 * h + 16,
                 lumaFirst ? Unpackhi8(luma, c) : Unpackhi8(c, luma));
    }
    return;
  }
#pragma GCC unroll 6
  for (int h = 0; h < 2; ++h)
    LumaAndPairMeans(w, MeansOf(words, h), t.y0 + 16 * h, u.y0 + 16 * h, m[h]);
  if constexpr (C == Chroma::k420) {
    LoadBlock(lower, words);
#pragma GCC unroll 6
    for (int h = 0; h < 2; ++h) {
      Vec n[3];
      LumaAndPairMeans(w, MeansOf(words, h), t.y1 ? t.y1 + 16 * h : nullptr,
                       u.y1 ? u.y1 + 16 * h : nullptr, n);
#pragma GCC unroll 6
      for (int c = 0; c < 3; ++c) m[h][c] = Average(m[h][c], n[c]);
    }
  }
#pragma GCC unroll 6
  for (int h = 0; h < 2; ++h) {
    cb[h] = Weigh<Sample::kCb>(w.cb, m[h][0], m[h][1], m[h][2]);
    cr[h] = Weigh<Sample::kCr>(w.cr, m[h][0], m[h][1], m[h][2]);
  }
  if constexpr (P == YuvPacking::kSemiPlanarUV) {
#pragma GCC unroll 6
    for (int h = 0; h < 2; ++h)
      StoreLanes(t.cb + 16 * h, u.cb + 16 * h, InterleaveChroma(cb[h], cr[h]));
  } else {
    StoreLanes(t.cb, u.cb, SampleBytes(cb[0], cb[1]));
    StoreLanes(t.cr, u.cr, SampleBytes(cr[0], cr[1]));
  }
}

// Bytes of the luma target (packed: the whole row) and of each chroma target
// that `pixels` pixels from the start of a block own.
template <Chroma C, YuvPacking P>
int32_t LumaBytes(int32_t pixels) {
  return kPacked<P> ? 2 * pixels : pixels;
}

template <Chroma C, YuvPacking P>
int32_t ChromaBytes(int32_t pixels) {
  if (C == Chroma::k444) return pixels;
  const int32_t blocks = (pixels + 1) / 2;
  return P == YuvPacking::kSemiPlanarUV ? 2 * blocks : blocks;
}

BlockTargets Offset(const BlockTargets &t, int32_t lumaBytes, int32_t chromaBytes) {
  return BlockTargets{t.y0 + lumaBytes, t.y1 ? t.y1 + lumaBytes : nullptr,
                      t.cb ? t.cb + chromaBytes : nullptr, t.cr ? t.cr + chromaBytes : nullptr};
}

// The blocks one step converts: kLanes blocks of 32 pixels.
constexpr int32_t kStepPixels = kBlockPixels * kLanes;

// The targets of the block after the one at `t`.
template <Chroma C, YuvPacking P>
BlockTargets NextBlock(const BlockTargets &t) {
  return Offset(t, LumaBytes<C, P>(kBlockPixels), ChromaBytes<C, P>(kBlockPixels));
}

// The last `pixels` (< kStepPixels) of a row: the step runs on copies whose
// missing pixels repeat the last one (which is also the rule for an odd
// edge), into scratch targets of which only the row's share is copied out.
template <Chroma C, YuvPacking P>
void ConvertTail(const YuvVectors &w, const uint8_t *upper, const uint8_t *lower, int32_t pixels,
                 const BlockTargets &t) {
  uint8_t in[2][3 * kStepPixels];
  const uint8_t *rows[2] = {upper, lower};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(in[i], rows[i], size_t(3 * pixels));
    for (int32_t x = pixels; x < kStepPixels; ++x)
      std::memcpy(in[i] + 3 * x, rows[i] + 3 * (pixels - 1), 3);
  }
  uint8_t y0[2 * kStepPixels], y1[kStepPixels], cb[kStepPixels], cr[kStepPixels];
  const BlockTargets scratch{y0, t.y1 ? y1 : nullptr, cb, cr};
  ConvertBlock<C, P>(w, in[0], in[1], scratch, NextBlock<C, P>(scratch));
  const int32_t luma = LumaBytes<C, P>(pixels), chroma = ChromaBytes<C, P>(pixels);
  std::memcpy(t.y0, y0, size_t(luma));
  if (t.y1) std::memcpy(t.y1, y1, size_t(luma));
  if (t.cb) std::memcpy(t.cb, cb, size_t(chroma));
  if (t.cr) std::memcpy(t.cr, cr, size_t(chroma));
}

template <Chroma C, YuvPacking P>
void ConvertRows(const YuvWeights &weights, const uint8_t *image, int64_t stride, int32_t width,
                 int32_t height, uint8_t *out) {
  const YuvVectors w = VectorsOf(weights);
  const int64_t chromaWidth = ChromaWidth(width, C);
  const int64_t chromaPlane = chromaWidth * ChromaHeight(height, C);
  uint8_t *const lumaPlane = out;
  uint8_t *const firstChroma = out + int64_t(width) * height;
  uint8_t *const cbPlane = P == YuvPacking::kPlanarVU ? firstChroma + chromaPlane : firstChroma;
  uint8_t *const crPlane = P == YuvPacking::kPlanarVU ? firstChroma : firstChroma + chromaPlane;
  const int32_t step = C == Chroma::k420 ? 2 : 1;
  for (int32_t y = 0; y < height; y += step) {
    const uint8_t *upper = image + stride * (height - 1 - y);
    // An odd last row stands in for the one below it.
    const bool pair = C == Chroma::k420 && y + 1 < height;
    const uint8_t *lower = pair ? upper - stride : upper;
    const int64_t chromaRow = C == Chroma::k420 ? y / 2 : y;
    BlockTargets row;
    if constexpr (kPacked<P>) {
      row = BlockTargets{out + 2 * int64_t(width) * y, nullptr, nullptr, nullptr};
    } else if constexpr (P == YuvPacking::kSemiPlanarUV) {
      row = BlockTargets{lumaPlane + int64_t(width) * y,
                         pair ? lumaPlane + int64_t(width) * (y + 1) : nullptr,
                         firstChroma + 2 * chromaWidth * chromaRow, nullptr};
    } else {
      row = BlockTargets{lumaPlane + int64_t(width) * y,
                         pair ? lumaPlane + int64_t(width) * (y + 1) : nullptr,
                         cbPlane + chromaWidth * chromaRow, crPlane + chromaWidth * chromaRow};
    }
    int32_t x = 0;
    for (; x + kStepPixels <= width; x += kStepPixels) {
      const BlockTargets t = Offset(row, LumaBytes<C, P>(x), ChromaBytes<C, P>(x));
      ConvertBlock<C, P>(w, upper + 3 * x, lower + 3 * x, t, NextBlock<C, P>(t));
    }
    if (x < width)
      ConvertTail<C, P>(w, upper + 3 * x, lower + 3 * x, width - x,
                        Offset(row, LumaBytes<C, P>(x), ChromaBytes<C, P>(x)));
  }
}

// The conversion of yuv_frame.h's ConvertToYuv, the row stride of the image
// given (FrameRowSize of the width).
void ConvertYuvRows(const YuvLayout &layout, const YuvWeights &w, const uint8_t *image,
                    int64_t stride, int32_t width, int32_t height, uint8_t *out) {
  switch (layout.packing) {
    case YuvPacking::kPlanarUV:
    case YuvPacking::kPlanarVU: {
      const bool vu = layout.packing == YuvPacking::kPlanarVU;
      switch (layout.chroma) {
        case Chroma::k420:
          return vu ? ConvertRows<Chroma::k420, YuvPacking::kPlanarVU>(w, image, stride, width,
                                                                       height, out)
                    : ConvertRows<Chroma::k420, YuvPacking::kPlanarUV>(w, image, stride, width,
                                                                       height, out);
        case Chroma::k422:
          return vu ? ConvertRows<Chroma::k422, YuvPacking::kPlanarVU>(w, image, stride, width,
                                                                       height, out)
                    : ConvertRows<Chroma::k422, YuvPacking::kPlanarUV>(w, image, stride, width,
                                                                       height, out);
        case Chroma::k444:
          return vu ? ConvertRows<Chroma::k444, YuvPacking::kPlanarVU>(w, image, stride, width,
                                                                       height, out)
                    : ConvertRows<Chroma::k444, YuvPacking::kPlanarUV>(w, image, stride, width,
                                                                       height, out);
      }
      return;
    }
    case YuvPacking::kSemiPlanarUV:
      return ConvertRows<Chroma::k420, YuvPacking::kSemiPlanarUV>(w, image, stride, width, height,
                                                                  out);
    case YuvPacking::kPackedYuyv:
      return ConvertRows<Chroma::k422, YuvPacking::kPackedYuyv>(w, image, stride, width, height,
                                                                out);
    case YuvPacking::kPackedUyvy:
      return ConvertRows<Chroma::k422, YuvPacking::kPackedUyvy>(w, image, stride, width, height,
                                                                out);
  }
}

}  // namespace
