// The Y4M stream header zvpipe writes before the first frame.
#include "y4m_header.h"

#include <gtest/gtest.h>

namespace {

// Each header states the size, the reduced rate (60/2 becomes F30:1 and 2500/100 becomes F25:1),
// progressive frames, square pixels, the chroma layout and the range, and ends in a newline.
TEST(Y4mHeader, StatesSizeRateLayoutAndRange) {
  // 4:2:0 is written as C420jpeg, while the other layouts are written as C444 and C422.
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
