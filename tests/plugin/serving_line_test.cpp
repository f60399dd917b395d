// The reference host's serving line: requests answered per second, measured
// over whole windows of a second, across the tick count's wrap.
#include "serving_line.h"

#include <gtest/gtest.h>

namespace {

// A rate counts only once at least 1000 ms have passed; before that the text shows 0.0. The rate
// is the new requests over the whole elapsed time. In the wrap case the start lies 500 ms before
// the 32-bit tick count wraps, so by 1000 ms 1500 ms have passed, and 160 - 100 = 60 requests give
// 40.0.
TEST(ServingLine, MeasuresRequestsPerSecondOverWholeWindows) {
  const struct {
    const char *name;
    uint32_t start;
    int64_t servedAtStart;
    uint32_t now;
    int64_t served;
    bool measured;
    const char *text;
  } cases[] = {
      {"before a second has passed", 5000, 10, 5999, 40, false,
       "zvhost: 40 frames served, 0.0 requests/s"},
      {"one second", 5000, 10, 6000, 40, true, "zvhost: 40 frames served, 30.0 requests/s"},
      {"two seconds: the average", 5000, 0, 7000, 59, true,
       "zvhost: 59 frames served, 29.5 requests/s"},
      {"across the wrap of the tick count", 0xFFFFFE0Cu, 100, 1000, 160, true,
       "zvhost: 160 frames served, 40.0 requests/s"},
      {"nothing asked", 0, 7, 1500, 7, true, "zvhost: 7 frames served, 0.0 requests/s"},
  };
  for (const auto &c : cases) {
    ServingLine line;
    StartServingLine(&line, false, c.start, c.servedAtStart);
    EXPECT_EQ(MeasureServing(&line, c.now, c.served), c.measured) << c.name;
    EXPECT_EQ(ServingText(line, c.served), c.text) << c.name;
  }
}

// The first window ends at 2000 with 100 served. At 2500 less than a second has passed. At 3000,
// 120 - 100 = 20 requests over 1000 ms give 20.0.
TEST(ServingLine, TheNextWindowStartsWhereTheLastEnded) {
  ServingLine line;
  StartServingLine(&line, false, 1000, 0);
  ASSERT_TRUE(MeasureServing(&line, 2000, 100));
  EXPECT_FALSE(MeasureServing(&line, 2500, 110));
  ASSERT_TRUE(MeasureServing(&line, 3000, 120));
  EXPECT_EQ(ServingText(line, 120), "zvhost: 120 frames served, 20.0 requests/s");
}

}  // namespace
