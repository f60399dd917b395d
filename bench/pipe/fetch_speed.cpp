#include "fetch_speed.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "frame_source.h"
#include "reference_avi.h"

int PrintFetchSpeed(const std::string &aviPath, int rounds) {
  ReferenceAvi avi;
  std::string error;
  if (!ReadReferenceAvi(aviPath, &avi, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  FrameSource source;
  if (OpenFrameSource(avi, &source) != SourceCheck::kReady) {
    CloseFrameSource(&source);
    std::fprintf(stderr, "no run serving this reference AVI\n");
    return 3;
  }
  // The plain copy out of the region: what a frame costs the pipe before it
  // is encoded.
  std::vector<uint8_t> image(size_t(source.imageBytes));
  FrameSink copy;
  copy.take = [](void *out, const uint8_t *frame, int32_t bytes) {
    std::memcpy(out, frame, size_t(bytes));
  };
  copy.context = image.data();
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  // The first frame is not timed: it may wait for the host's first turn.
  bool delivered = FetchFrame(source, avi.tokens[0], copy);
  QueryPerformanceCounter(&start);
  int64_t frames = 0;
  for (int round = 0; round < rounds && delivered; ++round)
    for (int32_t token : avi.tokens) {
      if (!(delivered = FetchFrame(source, token, copy))) break;
      ++frames;
    }
  QueryPerformanceCounter(&end);
  CloseFrameSource(&source);
  if (!delivered) return 1;
  std::printf("%.3f\n",
              frames * double(frequency.QuadPart) / double(end.QuadPart - start.QuadPart));
  return 0;
}
