// Three readers at once whose every kernel call may come late, against a host
// on a thread of its own, all through real named objects: whatever the
// timing, every frame delivered is the frame asked for, and a live host
// serves every frame. The frames' first bytes are never their own number, so
// an image taken for a request token would show.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "exchange_objects.h"
#include "frame_copy.h"
#include "test_project_shape.h"

namespace {

constexpr char kWord[] = "ZelvanoorDelayed";

TestProject Served() {
  TestProject project;
  project.id = 7;
  project.width = 64;
  project.height = 48;
  project.frameCount = 40;
  return project;
}

std::vector<uint8_t> hostImage;

void *__cdecl RenderForHost(int32_t frame) {
  RenderTestFrame(Served(), frame, hostImage.data());
  return hostImage.data();
}

struct Tally {
  std::atomic<int> delivered{0}, wrong{0}, failed{0};
};

void Read(const std::vector<int32_t> &frames, Tally *tally) {
  ExchangeClient client = OpenExchangeObjects(kWord);
  std::vector<uint8_t> image(size_t(TestFrameBytes(Served())));
  FrameRequest request;
  request.stream = ShapeOf(Served());
  for (int32_t frame : frames) {
    request.frame = frame;
    if (RequestFrameCopy(client, request, image.data()) != kFrameDelivered) {
      ++tally->failed;
      continue;
    }
    ++(IsTestFrame(Served(), frame, image.data()) ? tally->delivered : tally->wrong);
  }
  CloseExchangeObjects(&client);
}

std::vector<int32_t> InOrder(int count) {
  std::vector<int32_t> frames;
  for (int i = 0; i < count; ++i) frames.push_back(i % Served().frameCount);
  return frames;
}

std::vector<int32_t> AtRandom(int count, uint32_t seed) {
  std::vector<int32_t> frames;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    frames.push_back(int32_t((seed >> 16) % uint32_t(Served().frameCount)));
  }
  return frames;
}

struct Case {
  const char *name;
  bool random;
};

class DelayedReaders : public ::testing::TestWithParam<Case> {};

TEST_P(DelayedReaders, GetOnlyTheirOwnFrames) {
  const TestProject served = Served();
  hostImage.assign(size_t(TestFrameBytes(served)), 0);
  ExchangeServer server;
  ASSERT_EQ(CreateExchangeObjects(&server, ShapeOf(served), ExchangeGuarding::kGuarded, kWord),
            ExchangeSetup::kReady);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    while (!stop) ServeFrameRequest(server, &RenderForHost);
  });

  constexpr int kReaders = 3, kFrames = 50;
  Tally tally;
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    const std::vector<int32_t> frames =
        GetParam().random ? AtRandom(kFrames, 17u + uint32_t(r)) : InOrder(kFrames);
    readers.emplace_back(Read, frames, &tally);
  }
  for (std::thread &reader : readers) reader.join();
  stop = true;
  host.join();
  CloseExchangeObjects(&server);

  EXPECT_EQ(tally.wrong, 0) << "frames passed off as others";
  EXPECT_EQ(tally.failed, 0) << "frames a live host did not deliver";
  EXPECT_EQ(tally.delivered, kReaders * kFrames);
}

INSTANTIATE_TEST_SUITE_P(Orders, DelayedReaders,
                         ::testing::Values(Case{"in_order", false}, Case{"at_random", true}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
