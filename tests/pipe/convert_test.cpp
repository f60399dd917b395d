// zvpipe's conversions against the rules of yuv_rules.h, computed here pixel
// by pixel, for shapes that reach every edge of the vector code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame_image.h"
#include "raw_convert.h"
#include "y4m_header.h"
#include "yuv_convert.h"
#include "yuv_rules.h"

namespace {

// A frame image of random bytes, its row padding included, which must not
// show up anywhere.
std::vector<uint8_t> RandomImage(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> image(size_t(FrameImageSize(width, height)));
  for (uint8_t &byte : image) byte = uint8_t(random());
  return image;
}

// Component c (0 B, 1 G, 2 R) of the pixel at column x of row y, top row first.
int Component(const std::vector<uint8_t> &image, int32_t width, int32_t height, int32_t x,
              int32_t y, int c) {
  // Rows are stored bottom-up, FrameRowSize bytes apart, three bytes a pixel in B, G, R order, so
  // top row y sits at stored row height-1-y; with height 3, row 0 is read from stored row 2.
  return image[size_t(FrameRowSize(width)) * size_t(height - 1 - y) + size_t(3 * x + c)];
}

// The planes as the rules describe them: each chroma sample from the sums
// over its block, a missing column or row replaced by the last one.
std::vector<uint8_t> ExpectedYuv(const std::vector<uint8_t> &image, int32_t w, int32_t h,
                                 const YuvWeights &weights, Chroma chroma) {
  // The luma plane comes first, one sample per pixel, top row first, then all of Cb and then all
  // of Cr, each walked in the same order.
  std::vector<uint8_t> planes;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      planes.push_back(WeighSample(weights.y, Component(image, w, h, x, y, 0),
                                   Component(image, w, h, x, y, 1),
                                   Component(image, w, h, x, y, 2)));
  // The block each chroma sample covers: 1 by 1 for 444, 2 across by 1 down for 422, 2 by 2 for
  // 420.
  const int32_t across = chroma == Chroma::k444 ? 1 : 2;
  const int32_t down = chroma == Chroma::k420 ? 2 : 1;
  for (const SampleWeights *plane : {&weights.cb, &weights.cr})
    for (int32_t cy = 0; cy < ChromaHeight(h, chroma); ++cy)
      for (int32_t cx = 0; cx < ChromaWidth(w, chroma); ++cx) {
        int32_t sum[3] = {0, 0, 0};
        for (int32_t dy = 0; dy < down; ++dy)
          for (int32_t dx = 0; dx < across; ++dx) {
            // Clamping repeats the last column or row: at width 3 in 422 the block at cx 1 covers
            // columns 2 and 3, and since column 3 does not exist, column 2 is summed twice.
            const int32_t x = std::min(cx * across + dx, w - 1);
            const int32_t y = std::min(cy * down + dy, h - 1);
            for (int c = 0; c < 3; ++c) sum[c] += Component(image, w, h, x, y, c);
          }
        // The weights come from WeightsFor with the same chroma, and each is applied to the three
        // sums over the block.
        planes.push_back(WeighSample(*plane, sum[0], sum[1], sum[2]));
      }
  return planes;
}

struct Rule {
  Matrix matrix;
  SampleRange range;
  const char *name;
};

// Each matrix at each range, with a name that the traces print.
const Rule kRules[] = {{Matrix::kBt601, SampleRange::kLimited, "601 limited"},
                       {Matrix::kBt601, SampleRange::kFull, "601 full"},
                       {Matrix::kBt709, SampleRange::kLimited, "709 limited"},
                       {Matrix::kBt709, SampleRange::kFull, "709 full"}};

const Chroma kChromas[] = {Chroma::k420, Chroma::k422, Chroma::k444};

const char *ChromaName(Chroma chroma) {
  return chroma == Chroma::k420 ? "420" : chroma == Chroma::k422 ? "422" : "444";
}

TEST(YuvConversion, EveryShapeFollowsTheRules) {
  // Below, at and past the 32-pixel step of the split and the 8-sample step
  // of the weighing, odd and even, one row and more.
  const int32_t widths[] = {1, 2, 3, 7, 8, 9, 31, 32, 33, 47, 64, 65, 67, 100};
  const int32_t heights[] = {1, 2, 3, 6};
  // Raised once per shape, so every case gets its own image and the same image on every run.
  uint32_t seed = 1;
  for (const Rule &rule : kRules)
    for (Chroma chroma : kChromas)
      for (int32_t w : widths)
        for (int32_t h : heights) {
          SCOPED_TRACE(std::string(rule.name) + " " + ChromaName(chroma) + " " + std::to_string(w) +
                       " x " + std::to_string(h));
          const std::vector<uint8_t> image = RandomImage(w, h, seed++);
          YuvConverter converter = MakeYuvConverter(w, h, rule.matrix, rule.range, chroma);
          // Sixteen spare bytes of 0xA5 after the planes catch any write past YuvFrameBytes.
          std::vector<uint8_t> out(size_t(YuvFrameBytes(w, h, chroma)) + 16, 0xA5);
          ConvertToYuv(&converter, image.data(), out.data());
          const std::vector<uint8_t> expected =
              ExpectedYuv(image, w, h, WeightsFor(rule.matrix, rule.range, chroma), chroma);
          ASSERT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 16), expected);
          // Nothing is written past the planes.
          ASSERT_EQ(std::vector<uint8_t>(out.end() - 16, out.end()),
                    std::vector<uint8_t>(16, 0xA5));
        }
}

// The real-valued formulas that the weights stand for.
struct RealFormula {
  // kr and kb are the matrix's red and blue luma coefficients, offset is where luma starts, and sy
  // and sc scale luma and chroma to their range.
  double kr, kb, offset, sy, sc;
  double y(double b, double g, double r) const {
    return offset + sy * (kr * r + (1 - kr - kb) * g + kb * b);
  }
  double cb(double b, double g, double r) const {
    // Cb is blue minus the unscaled luma, halved over 1-kb so it spans plus or minus 0.5 before
    // sc, then centred on 128; Cr does the same with red and kr.
    return 128 + sc * (b - (kr * r + (1 - kr - kb) * g + kb * b)) / (2 * (1 - kb));
  }
  double cr(double b, double g, double r) const {
    return 128 + sc * (r - (kr * r + (1 - kr - kb) * g + kb * b)) / (2 * (1 - kr));
  }
};

double Unrounded(const SampleWeights &w, int32_t b, int32_t g, int32_t r) {
  // Subtracting half of 1<<shift takes the rounding term out of bias and leaves the offset in
  // whole levels: with shift 16, a bias of 16*65536+32768 gives 16.
  const int32_t offset = (w.bias - (1 << (w.shift - 1))) >> w.shift;
  return double(w.b * b + w.g * g + w.r * r) / double(1 << w.shift) + offset;
}

TEST(YuvRules, WeightsStayWithinTheStatedDistanceOfTheRealFormula) {
  for (const Rule &rule : kRules) {
    SCOPED_TRACE(rule.name);
    const bool limited = rule.range == SampleRange::kLimited;
    // BT.709 uses kr 0.2126 and kb 0.0722, BT.601 uses 0.299 and 0.114; limited range puts luma on
    // 16 plus 219 levels and chroma on 224 levels.
    const RealFormula real = {rule.matrix == Matrix::kBt709 ? 0.2126 : 0.299,
                              rule.matrix == Matrix::kBt709 ? 0.0722 : 0.114, limited ? 16.0 : 0.0,
                              limited ? 219.0 / 255 : 1.0, limited ? 224.0 / 255 : 1.0};
    const YuvWeights w = WeightsFor(rule.matrix, rule.range, Chroma::k444);
    double worst = 0;
    // Steps of 3 reach both 0 and 255, since 255 is 3*85, giving 86 values per component.
    for (int b = 0; b < 256; b += 3)
      for (int g = 0; g < 256; g += 3)
        for (int r = 0; r < 256; r += 3) {
          worst = std::max(worst, std::fabs(Unrounded(w.y, b, g, r) - real.y(b, g, r)));
          worst = std::max(worst, std::fabs(Unrounded(w.cb, b, g, r) - real.cb(b, g, r)));
          worst = std::max(worst, std::fabs(Unrounded(w.cr, b, g, r) - real.cr(b, g, r)));
        }
    // Before rounding, every weighed sample stays within 0.02 of a level of the real formula.
    EXPECT_LT(worst, 0.02);
    // The ends of the scale and every grey land exactly.
    EXPECT_EQ(WeighSample(w.y, 0, 0, 0), limited ? 16 : 0);
    EXPECT_EQ(WeighSample(w.y, 255, 255, 255), limited ? 235 : 255);
    for (int v = 0; v < 256; ++v) {
      EXPECT_EQ(WeighSample(w.cb, v, v, v), 128) << v;
      EXPECT_EQ(WeighSample(w.cr, v, v, v), 128) << v;
    }
    // Pure blue and red reach the top of the chroma scale (clamped when full).
    EXPECT_EQ(WeighSample(w.cb, 255, 0, 0), limited ? 240 : 255);
    EXPECT_EQ(WeighSample(w.cr, 0, 0, 255), limited ? 240 : 255);
  }
}

TEST(RawConversion, TurnsTheRowsAndSwapsRedAndBlue) {
  // Every width from 1 to 40, so any split of a row into vector-sized steps leaves every possible
  // remainder.
  for (int32_t w = 1; w <= 40; ++w)
    for (int32_t h : {1, 3}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
      const std::vector<uint8_t> image = RandomImage(w, h, uint32_t(1000 + w));
      std::vector<uint8_t> expectedBgr, expectedRgb;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) {
            expectedBgr.push_back(uint8_t(Component(image, w, h, x, y, c)));
            expectedRgb.push_back(uint8_t(Component(image, w, h, x, y, 2 - c)));
          }
      // Raw output rows are tight, three bytes a pixel with no padding, top row first.
      std::vector<uint8_t> bgr(size_t(3 * w * h)), rgb(size_t(3 * w * h));
      ConvertToRaw(image.data(), w, h, RawOrder::kBgr, bgr.data());
      ConvertToRaw(image.data(), w, h, RawOrder::kRgb, rgb.data());
      ASSERT_EQ(bgr, expectedBgr);
      ASSERT_EQ(rgb, expectedRgb);
    }
}

TEST(Y4mHeader, StatesSizeRateLayoutAndRange) {
  const struct {
    int32_t width, height;
    uint32_t rate, scale;
    Chroma chroma;
    SampleRange range;
    const char *header;
  } cases[] = {
      {640, 360, 30000, 1001, Chroma::k420, SampleRange::kLimited,
       "YUV4MPEG2 W640 H360 F30000:1001 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n"},
      {1920, 1080, 60, 2, Chroma::k444, SampleRange::kFull,
       "YUV4MPEG2 W1920 H1080 F30:1 Ip A1:1 C444 XCOLORRANGE=FULL\n"},
      {67, 35, 2500, 100, Chroma::k422, SampleRange::kLimited,
       "YUV4MPEG2 W67 H35 F25:1 Ip A1:1 C422 XCOLORRANGE=LIMITED\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Y4mStreamHeader(c.width, c.height, c.rate, c.scale, c.chroma, c.range), c.header);
}

}  // namespace
