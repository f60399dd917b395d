// The per-open record: which handles it holds, and that it lets them go.
#include "codec_instance.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec_fixture.h"

namespace {

// With no run serving, an open instance holds none of the exchange handles and is not connected.
// Closing it is expected to return 1.
TEST(CodecInstance, HoldsNothingWhenNoRunServes) {
  ASSERT_TRUE(NoExchangeObjects());
  CodecInstance *instance = OpenCodecInstance(nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->exchange.named.mapping, nullptr);
  EXPECT_EQ(instance->exchange.view, nullptr);
  EXPECT_EQ(instance->exchange.commandEvent, nullptr);
  EXPECT_EQ(instance->exchange.finishEvent, nullptr);
  EXPECT_EQ(instance->exchange.mutex, nullptr);
  EXPECT_FALSE(instance->connected());
  EXPECT_EQ(CloseCodecInstance(instance), 1);
}

// Both instances open the run's objects with handles and view addresses of their own, yet map the
// same memory. Bytes the run writes at offset 100 show in the first view, and bytes written
// through the second view at 200 show in the run's.
TEST(CodecInstance, SharesTheRegionOfTheServingRunAndReleasesIt) {
  CodecInstance *first = nullptr;
  CodecInstance *second = nullptr;
  {
    ServingRun run(16, 16);
    ASSERT_TRUE(run.ok());
    first = OpenCodecInstance(nullptr);
    second = OpenCodecInstance(nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->connected());
    EXPECT_NE(first->exchange.named.mapping, nullptr);
    // Each instance has handles of its own.
    EXPECT_NE(first->exchange.mutex, second->exchange.mutex);
    EXPECT_NE(first->exchange.view, second->exchange.view);
    std::memcpy(static_cast<char *>(run.view()) + 100, "shared", 6);
    EXPECT_EQ(std::memcmp(reinterpret_cast<char *>(first->exchange.view) + 100, "shared", 6), 0);
    std::memcpy(reinterpret_cast<char *>(second->exchange.view) + 200, "back", 4);
    EXPECT_EQ(std::memcmp(static_cast<char *>(run.view()) + 200, "back", 4), 0);
  }
  // The run is over; the instances alone keep the objects alive.
  EXPECT_FALSE(NoExchangeObjects());
  // After this close the second instance's handles still hold the objects, so they must still
  // open.
  CloseCodecInstance(first);
  EXPECT_FALSE(NoExchangeObjects());
  CloseCodecInstance(second);
  EXPECT_TRUE(NoExchangeObjects()) << "a closed instance kept an object alive";
}

TEST(CopyToWide, WidensByteByByteAndPointsAtTheTerminator) {
  WCHAR buffer[8];
  std::memset(buffer, 0x77, sizeof buffer);
  const char source[] = "a\x82\xA0Z";  // bytes above 127 are not converted
  // The four source bytes become four wide characters, each equal to its byte, so end lands on the
  // terminator at buffer + 4. The sixth element keeps its 0x7777 fill, which shows nothing past
  // the terminator is written.
  WCHAR *end = CopyToWide(buffer, source);
  EXPECT_EQ(end, buffer + 4);
  const WCHAR expected[] = {'a', 0x82, 0xA0, 'Z', 0, 0x7777};
  EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
  EXPECT_EQ(CopyToWide(buffer, ""), buffer);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace
