#pragma once
// Frames for tests that must see a wrong frame: every byte depends on the
// frame's number, its shape and the project it belongs to, but the first four
// bytes are black and, read as a request token, name another frame of the
// project: frame 0 for every frame but 0, and frame 1 for frame 0. An
// exchange that took an image's first bytes for a request would serve that
// other frame, and a test sees it. Platform-neutral: the interleaving checker
// and the Windows tests build it alike.
#include <cstdint>

// What a frame belongs to; two projects of the same shape differ in `id`.
struct TestProject {
  int32_t id = 1;
  int32_t width = 3;
  int32_t height = 2;
  int32_t frameCount = 4;
  uint32_t rate = 25;
  uint32_t scale = 1;
  // The output run that wrote its reference AVI, which then names it: 0 for
  // a file that names no run. Two runs of one host process differ in this
  // word alone.
  uint32_t run = 0;
};

// Bytes of one of its 24-bit frame images (rows padded to four bytes).
int32_t TestFrameBytes(const TestProject &project);

// Writes frame `frame` of `project`: TestFrameBytes(project) bytes.
void RenderTestFrame(const TestProject &project, int32_t frame, uint8_t *image);

// True when `image` holds exactly that frame.
bool IsTestFrame(const TestProject &project, int32_t frame, const uint8_t *image);
