#include "convert_speed.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "colour_rules.h"
#include "demo_project.h"
#include "frame_image.h"
#include "output_format.h"
#include "samples.h"
#include "vector_choice.h"

namespace {

struct Path {
  const OutputFormat *format;
  VectorWidth width;
  std::vector<uint8_t> out;
  std::vector<double> seconds;
};

// Keeps the results observable so that the compiler cannot drop the work.
volatile uint8_t sink;

}  // namespace

void PrintConvertSpeed(int32_t width, int32_t height, int rounds) {
  // Distinct frames, more than the caches hold, as the shared region's are.
  std::vector<std::vector<uint8_t>> images(
      4, std::vector<uint8_t>(size_t(FrameImageSize(width, height))));
  for (size_t i = 0; i < images.size(); ++i)
    RenderDemoFrame(int32_t(i), width, height, images[i].data());
  const ColourRules rules = DefaultRules(height);
  // Every format at the widest vectors this processor runs; where that is
  // AVX2, the YUV formats once more on SSE2, which is all the product needs.
  const VectorWidth widest = WidestVectors();
  std::vector<Path> paths;
  for (VectorWidth vectors : {widest, VectorWidth::k128}) {
    if (vectors != widest && widest == VectorWidth::k128) break;
    for (int id = 0; id < int(FormatId::kCount); ++id) {
      const OutputFormat &format = Format(FormatId(id));
      if (vectors != widest && format.pixels != PixelLayout::kYuv) continue;
      if (FormatAccepts(format, width, height))
        paths.push_back({&format,
                         vectors,
                         std::vector<uint8_t>(size_t(FormatImageBytes(format, width, height))),
                         {}});
    }
  }
  for (int round = 0; round < rounds; ++round)
    // Each round starts with another format: a conversion's time depends on
    // what the one before it left in the caches (after RGB32's 8 MB of
    // writes, less of the frame), so no format may always follow the same one.
    for (size_t k = 0; k < paths.size(); ++k) {
      Path &p = paths[(size_t(round) + k) % paths.size()];
      const std::vector<uint8_t> &image = images[size_t(round) % images.size()];
      SetConversionVectors(p.width);
      const double start = NowSeconds();
      ConvertFrame(*p.format, rules, image.data(), width, height, p.out.data());
      p.seconds.push_back(NowSeconds() - start);
      sink = p.out[p.out.size() / 2];
    }
  SetConversionVectors(widest);
  // The machine's noise only ever slows a conversion down: the fastest
  // round of each is shown beside the median.
  const double copy = Median(paths[0].seconds);  // RGB24, first in the table
  const double copyBest = *std::min_element(paths[0].seconds.begin(), paths[0].seconds.end());
  std::printf(
      "Conversion of one %ld x %ld frame image (%.2f MB) into each format, %d rounds,\n"
      "one thread, %s vectors (rows marked SSE2: 128-bit); ratio: frames per second\n"
      "against RGB24's (a copy of the image)\n",
      long(width), long(height), images[0].size() / 1e6, rounds,
      widest == VectorWidth::k256 ? "AVX2's 256-bit" : "SSE2's 128-bit");
  std::printf("  %-14s %5s %9s %9s %9s %9s %9s %9s\n", "", "bits", "MB", "ms", "fps", "ratio",
              "best ms", "ratio");
  std::printf("  %-14s %5s %9s %29s %19s\n", "", "", "", "----------------- median",
              "------- best");
  for (Path &p : paths) {
    const double t = Median(p.seconds);
    const double best = *std::min_element(p.seconds.begin(), p.seconds.end());
    const std::string name = std::string(p.format->name) + (p.width != widest ? " SSE2" : "");
    std::printf("  %-14s %5d %9.2f %9.3f %9.1f %9.2f %9.3f %9.2f\n", name.c_str(),
                p.format->bitCount, p.out.size() / 1e6, t * 1e3, 1 / t, copy / t, best * 1e3,
                copyBest / best);
  }
}
