#include "convert_speed.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "demo_project.h"
#include "frame_encoder.h"
#include "frame_image.h"
#include "prepared_output.h"

namespace {

double Now() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

struct Path {
  const char *label;
  const char *format;  // for FormatOptions; null: memcpy
  RawOrder order;
  FrameEncoder encoder;
  std::vector<uint8_t> out;
  std::vector<double> seconds;
};

// Keeps the results observable so that the compiler cannot drop the work.
volatile uint8_t sink;

}  // namespace

void PrintConvertSpeed(int32_t width, int32_t height, int rounds) {
  std::vector<uint8_t> image(size_t(FrameImageSize(width, height)));
  RenderDemoFrame(7, width, height, image.data());
  Path paths[] = {{"memcpy of the frame image", nullptr, RawOrder::kBgr, {}, {}, {}},
                  {"raw BGR24 (rows turned)", "raw", RawOrder::kBgr, {}, {}, {}},
                  {"raw RGB24 (rows turned, swapped)", "raw", RawOrder::kRgb, {}, {}, {}},
                  {"Y4M 4:2:0", "y4m420", RawOrder::kBgr, {}, {}, {}},
                  {"Y4M 4:2:2", "y4m422", RawOrder::kBgr, {}, {}, {}},
                  {"Y4M 4:4:4", "y4m444", RawOrder::kBgr, {}, {}, {}}};
  for (Path &p : paths) {
    PipeOptions options;
    if (p.format) FormatOptions(p.format, &options);
    if (p.order == RawOrder::kRgb) options.video = VideoOut::kRawRgb24;
    p.encoder = MakeFrameEncoder(options, width, height, 30000, 1001);
    p.out.assign(p.format ? size_t(p.encoder.frameBytes) : image.size(), 0);
  }
  for (int round = 0; round < rounds; ++round)
    for (Path &p : paths) {
      const double start = Now();
      if (p.format)
        EncodeFrame(&p.encoder, image.data(), p.out.data());
      else
        std::memcpy(p.out.data(), image.data(), image.size());
      p.seconds.push_back(Now() - start);
      sink = p.out[p.out.size() / 2];
    }
  const double copy = Median(paths[0].seconds);
  std::printf("Conversion of one %ld x %ld frame image (%.2f MB), median of %d, one thread\n",
              long(width), long(height), image.size() / 1e6, rounds);
  std::printf("  %-34s %9s %9s %12s\n", "", "ms", "fps", "x memcpy");
  for (Path &p : paths) {
    const double t = Median(p.seconds);
    std::printf("  %-34s %9.3f %9.1f %12.2f\n", p.label, t * 1e3, 1 / t, t / copy);
  }
}
