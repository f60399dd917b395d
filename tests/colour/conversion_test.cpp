// Every output format against a reference written here from the formats'
// own definitions, pixel by pixel: each byte's meaning in the layout, its
// value by the real-valued formula of colour_rules.h and by the plain integer
// rule, for shapes that reach every edge of the vector code, with fences
// around the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "colour_rules.h"
#include "frame_image.h"
#include "output_format.h"
#include "vector_choice.h"

namespace {

// What one output byte holds.
enum class Kind { kY, kCb, kCr, kBlue, kGreen, kRed, kZero, kImageByte };

struct Role {
  Kind kind;
  int32_t x, y;  // pixel (top row first) or chroma sample; the byte's offset for kImageByte
};

// The layouts as their definitions state them, byte after byte.
std::vector<Role> Roles(const OutputFormat &f, int32_t w, int32_t h) {
  std::vector<Role> roles;
  const Kind bgr[3] = {Kind::kBlue, Kind::kGreen, Kind::kRed};
  const Kind rgb[3] = {Kind::kRed, Kind::kGreen, Kind::kBlue};
  switch (f.pixels) {
    case PixelLayout::kFrameImage:
      for (int32_t row = 0; row < h; ++row)  // bottom row first
        for (int32_t i = 0; i < (3 * w + 3) / 4 * 4; ++i)
          roles.push_back(i < 3 * w ? Role{bgr[i % 3], i / 3, h - 1 - row}
                                    : Role{Kind::kImageByte, int32_t(roles.size()), 0});
      return roles;
    case PixelLayout::kRgb32:
      for (int32_t row = 0; row < h; ++row)
        for (int32_t x = 0; x < w; ++x) {
          for (Kind k : bgr) roles.push_back({k, x, h - 1 - row});
          roles.push_back({Kind::kZero, 0, 0});
        }
      return roles;
    case PixelLayout::kTopDownBgr24:
    case PixelLayout::kTopDownRgb24:
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c)
            roles.push_back({f.pixels == PixelLayout::kTopDownBgr24 ? bgr[c] : rgb[c], x, y});
      return roles;
    case PixelLayout::kYuv:
      break;
  }
  const Chroma chroma = f.yuv.chroma;
  const int32_t cw = chroma == Chroma::k444 ? w : (w + 1) / 2;
  const int32_t ch = chroma == Chroma::k420 ? (h + 1) / 2 : h;
  const auto plane = [&](Kind kind, int32_t pw, int32_t ph) {
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x) roles.push_back({kind, x, y});
  };
  switch (f.yuv.packing) {
    case YuvPacking::kPackedYuyv:
    case YuvPacking::kPackedUyvy:
      for (int32_t y = 0; y < h; ++y)
        for (int32_t p = 0; p < w / 2; ++p) {
          const Role y0{Kind::kY, 2 * p, y}, y1{Kind::kY, 2 * p + 1, y};
          const Role cb{Kind::kCb, p, y}, cr{Kind::kCr, p, y};
          if (f.yuv.packing == YuvPacking::kPackedYuyv)
            roles.insert(roles.end(), {y0, cb, y1, cr});
          else
            roles.insert(roles.end(), {cb, y0, cr, y1});
        }
      return roles;
    case YuvPacking::kSemiPlanarUV:
      plane(Kind::kY, w, h);
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x)
          roles.insert(roles.end(), {Role{Kind::kCb, x, y}, Role{Kind::kCr, x, y}});
      return roles;
    case YuvPacking::kPlanarUV:
    case YuvPacking::kPlanarVU: {
      const bool vu = f.yuv.packing == YuvPacking::kPlanarVU;
      plane(Kind::kY, w, h);
      plane(vu ? Kind::kCr : Kind::kCb, cw, ch);
      plane(vu ? Kind::kCb : Kind::kCr, cw, ch);
      return roles;
    }
  }
  return roles;
}

// A frame image of random bytes, its row padding included, in a buffer of
// exactly its size, so that the sanitizers see any read past it.
std::vector<uint8_t> RandomImage(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> image(size_t(FrameImageSize(width, height)));
  for (uint8_t &byte : image) byte = uint8_t(random());
  return image;
}

// Component c (0 B, 1 G, 2 R) of the pixel at column x of row y, top row first.
int Component(const std::vector<uint8_t> &image, int32_t w, int32_t h, int32_t x, int32_t y,
              int c) {
  return image[size_t(FrameRowSize(w)) * size_t(h - 1 - y) + size_t(3 * x + c)];
}

// The real-valued formulas that the weights stand for.
struct RealFormula {
  double kr, kb, offset, sy, sc;

  explicit RealFormula(const ColourRules &rules) {
    const bool limited = rules.range == SampleRange::kLimited;
    kr = rules.matrix == Matrix::kBt709 ? 0.2126 : 0.299;
    kb = rules.matrix == Matrix::kBt709 ? 0.0722 : 0.114;
    offset = limited ? 16.0 : 0.0;
    sy = limited ? 219.0 / 255 : 1.0;
    sc = limited ? 224.0 / 255 : 1.0;
  }
  double E(double b, double g, double r) const { return kr * r + (1 - kr - kb) * g + kb * b; }
  double Of(Kind kind, double b, double g, double r) const {
    if (kind == Kind::kY) return offset + sy * E(b, g, r);
    if (kind == Kind::kCb) return 128 + sc * (b - E(b, g, r)) / (2 * (1 - kb));
    return 128 + sc * (r - E(b, g, r)) / (2 * (1 - kr));
  }
};

// The formula before its last rounding lies within this of the real value
// (colour_rules.h derives it).
constexpr double kStatedError = 0.022;

// One sample by both rules: the integer one the product follows and the
// real-valued one it stands for.
struct Expected {
  int exact;
  double real;
};

Expected Sample(const std::vector<uint8_t> &image, int32_t w, int32_t h, const Role &role,
                Chroma chroma, const YuvWeights &weights, const RealFormula &real) {
  const int32_t across = role.kind == Kind::kY || chroma == Chroma::k444 ? 1 : 2;
  const int32_t down = role.kind == Kind::kY || chroma != Chroma::k420 ? 1 : 2;
  int32_t sum[3] = {0, 0, 0};
  for (int32_t dy = 0; dy < down; ++dy)
    for (int32_t dx = 0; dx < across; ++dx) {
      // A block one short at an odd edge counts the last column or row twice.
      const int32_t x = std::min(role.x * across + dx, w - 1);
      const int32_t y = std::min(role.y * down + dy, h - 1);
      for (int c = 0; c < 3; ++c) sum[c] += Component(image, w, h, x, y, c);
    }
  const int32_t n = across * down;
  const SampleWeights &sw = role.kind == Kind::kY    ? weights.y
                            : role.kind == Kind::kCb ? weights.cb
                                                     : weights.cr;
  const int exact = WeighSample(sw, sum[0] * 256 / n, sum[1] * 256 / n, sum[2] * 256 / n);
  const double value =
      real.Of(role.kind, double(sum[0]) / n, double(sum[1]) / n, double(sum[2]) / n);
  return {exact, std::min(255.0, std::max(0.0, value))};
}

const ColourRules kRules[] = {{Matrix::kBt601, SampleRange::kLimited},
                              {Matrix::kBt601, SampleRange::kFull},
                              {Matrix::kBt709, SampleRange::kLimited},
                              {Matrix::kBt709, SampleRange::kFull}};

std::string RulesName(const ColourRules &rules) {
  return std::string(rules.matrix == Matrix::kBt709 ? "709 " : "601 ") +
         (rules.range == SampleRange::kFull ? "full" : "limited");
}

// Below, at and past the 32-pixel block and the 64-pixel step of two blocks,
// the 16-pixel halves and the steps of the RGB loops, odd and even, one row
// and more.
const struct {
  int32_t width, height;
} kSizes[] = {{1, 1},  {2, 1},   {1, 2},  {2, 2},   {3, 3},   {4, 2},   {5, 4},
              {6, 3},  {7, 2},   {8, 8},  {15, 3},  {16, 2},  {17, 5},  {31, 2},
              {32, 4}, {33, 3},  {34, 2}, {48, 6},  {63, 5},  {64, 2},  {65, 4},
              {66, 6}, {67, 35}, {96, 2}, {100, 3}, {127, 3}, {128, 2}, {130, 5}};

constexpr size_t kFence = 64;
constexpr uint8_t kFenceByte = 0xA5;

// An output buffer with fences before and after the image.
struct Fenced {
  std::vector<uint8_t> bytes;
  size_t size;

  explicit Fenced(int64_t imageBytes)
      : bytes(size_t(imageBytes) + 2 * kFence, kFenceByte), size(size_t(imageBytes)) {}
  uint8_t *image() { return bytes.data() + kFence; }
  bool FencesIntact() const {
    return std::all_of(bytes.begin(), bytes.begin() + kFence,
                       [](uint8_t b) { return b == kFenceByte; }) &&
           std::all_of(bytes.end() - kFence, bytes.end(),
                       [](uint8_t b) { return b == kFenceByte; });
  }
};

// Each vector width the conversions can run with; both must write the same
// bytes, those of the formula's rule.
class AtVectorWidth : public testing::TestWithParam<VectorWidth> {
 protected:
  void SetUp() override {
    if (int(GetParam()) > int(WidestVectors())) GTEST_SKIP() << "this processor has no AVX2";
    SetConversionVectors(GetParam());
    ASSERT_EQ(ConversionVectors(), GetParam());
  }
  void TearDown() override { SetConversionVectors(WidestVectors()); }
};

INSTANTIATE_TEST_SUITE_P(Conversions, AtVectorWidth,
                         testing::Values(VectorWidth::k128, VectorWidth::k256),
                         [](const testing::TestParamInfo<VectorWidth> &info) {
                           return info.param == VectorWidth::k128 ? "Sse2" : "Avx2";
                         });

TEST_P(AtVectorWidth, EveryFormatAndShapeFollowsTheFormula) {
  uint32_t seed = 1;
  for (int id = 0; id < int(FormatId::kCount); ++id) {
    const OutputFormat &format = Format(FormatId(id));
    for (const ColourRules &rules : kRules) {
      const YuvWeights weights = WeightsFor(rules);
      const RealFormula real(rules);
      for (const auto &size : kSizes) {
        const int32_t w = size.width, h = size.height;
        SCOPED_TRACE(std::string(format.name) + " " + RulesName(rules) + " " + std::to_string(w) +
                     " x " + std::to_string(h));
        const std::vector<uint8_t> image = RandomImage(w, h, seed++);
        if (!FormatAccepts(format, w, h)) {
          Fenced nothing(0);
          EXPECT_FALSE(ConvertFrame(format, rules, image.data(), w, h, nothing.image()));
          EXPECT_TRUE(nothing.FencesIntact());
          continue;
        }
        const std::vector<Role> roles = Roles(format, w, h);
        ASSERT_EQ(FormatImageBytes(format, w, h), int64_t(roles.size()));
        Fenced out(int64_t(roles.size()));
        ASSERT_TRUE(ConvertFrame(format, rules, image.data(), w, h, out.image()));
        ASSERT_TRUE(out.FencesIntact());
        for (size_t i = 0; i < roles.size(); ++i) {
          const Role &role = roles[i];
          Expected e;
          switch (role.kind) {
            case Kind::kY:
            case Kind::kCb:
            case Kind::kCr:
              e = Sample(image, w, h, role, format.yuv.chroma, weights, real);
              break;
            case Kind::kBlue:
            case Kind::kGreen:
            case Kind::kRed: {
              const int c = role.kind == Kind::kBlue ? 0 : role.kind == Kind::kGreen ? 1 : 2;
              e.exact = Component(image, w, h, role.x, role.y, c);
              e.real = e.exact;
              break;
            }
            case Kind::kZero:
              e = {0, 0.0};
              break;
            case Kind::kImageByte:
              e.exact = image[size_t(role.x)];
              e.real = e.exact;
              break;
          }
          ASSERT_EQ(int(out.image()[i]), e.exact) << "byte " << i << " (kind " << int(role.kind)
                                                  << " at " << role.x << ", " << role.y << ")";
          ASSERT_LE(std::fabs(e.exact - e.real), 0.5 + kStatedError) << "byte " << i;
        }
      }
    }
  }
}

TEST(ColourConversion, BlackInEveryFormat) {
  for (int id = 0; id < int(FormatId::kCount); ++id) {
    const OutputFormat &format = Format(FormatId(id));
    for (const ColourRules &rules : {kRules[0], kRules[1]}) {
      const bool limited = rules.range == SampleRange::kLimited;
      for (const auto &size : {kSizes[0], kSizes[3], kSizes[4], kSizes[16], kSizes[22]}) {
        SCOPED_TRACE(std::string(format.name) + " " + RulesName(rules) + " " +
                     std::to_string(size.width) + " x " + std::to_string(size.height));
        if (!FormatAccepts(format, size.width, size.height)) {
          Fenced nothing(0);
          EXPECT_FALSE(FillBlack(format, rules, size.width, size.height, nothing.image()));
          EXPECT_TRUE(nothing.FencesIntact());
          continue;
        }
        const std::vector<Role> roles = Roles(format, size.width, size.height);
        Fenced out(int64_t(roles.size()));
        std::fill(out.image(), out.image() + out.size, uint8_t(0x5A));
        ASSERT_TRUE(FillBlack(format, rules, size.width, size.height, out.image()));
        ASSERT_TRUE(out.FencesIntact());
        for (size_t i = 0; i < roles.size(); ++i) {
          const Kind kind = roles[i].kind;
          const int expected = kind == Kind::kY                         ? (limited ? 16 : 0)
                               : kind == Kind::kCb || kind == Kind::kCr ? 128
                                                                        : 0;
          ASSERT_EQ(int(out.image()[i]), expected) << "byte " << i;
        }
      }
    }
  }
}

double Unrounded(const SampleWeights &w, int32_t mb, int32_t mg, int32_t mr) {
  const auto term = [](int32_t m, int32_t weight) {
    const double t = std::floor(double(m) * std::fabs(double(weight)) / 65536.0);
    return weight < 0 ? -t : t;
  };
  return (w.bias - 128 + term(mb, w.b) + term(mg, w.g) + term(mr, w.r)) / 256.0;
}

TEST(ColourRules, WeightsStayWithinTheStatedDistanceOfTheRealFormula) {
  for (const ColourRules &rules : kRules) {
    SCOPED_TRACE(RulesName(rules));
    const bool limited = rules.range == SampleRange::kLimited;
    const RealFormula real(rules);
    const YuvWeights w = WeightsFor(rules);
    double worst = 0;
    // Means in quarter steps, as a 2 x 2 block's can be.
    for (int b = 0; b <= 1020; b += 11)
      for (int g = 0; g <= 1020; g += 13)
        for (int r = 0; r <= 1020; r += 7) {
          const int32_t mb = b * 64, mg = g * 64, mr = r * 64;
          const double db = b / 4.0, dg = g / 4.0, dr = r / 4.0;
          worst = std::max(worst,
                           std::fabs(Unrounded(w.y, mb, mg, mr) - real.Of(Kind::kY, db, dg, dr)));
          worst = std::max(worst,
                           std::fabs(Unrounded(w.cb, mb, mg, mr) - real.Of(Kind::kCb, db, dg, dr)));
          worst = std::max(worst,
                           std::fabs(Unrounded(w.cr, mb, mg, mr) - real.Of(Kind::kCr, db, dg, dr)));
        }
    EXPECT_LT(worst, kStatedError);
    // The ends of the scale and every grey land exactly.
    EXPECT_EQ(WeighSample(w.y, 0, 0, 0), limited ? 16 : 0);
    EXPECT_EQ(WeighSample(w.y, 65280, 65280, 65280), limited ? 235 : 255);
    for (int32_t m = 0; m <= 65280; m += 64) {
      EXPECT_EQ(WeighSample(w.cb, m, m, m), 128) << m;
      EXPECT_EQ(WeighSample(w.cr, m, m, m), 128) << m;
    }
    // Pure blue and red reach the top of the chroma scale (clamped when full),
    // and their opposites its bottom.
    EXPECT_EQ(WeighSample(w.cb, 65280, 0, 0), limited ? 240 : 255);
    EXPECT_EQ(WeighSample(w.cr, 0, 0, 65280), limited ? 240 : 255);
    EXPECT_EQ(WeighSample(w.cb, 0, 65280, 65280), limited ? 16 : 1);
    EXPECT_EQ(WeighSample(w.cr, 65280, 65280, 0), limited ? 16 : 1);
  }
}

}  // namespace
