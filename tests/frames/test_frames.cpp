/*
 * Renders and recognises test frames: every byte hashes the project, its shape, the frame number
 * and the byte index, and then a corner overwrites the first four bytes. Rendering and checking
 * share ByteOf and WriteCorner, so the two agree byte for byte.
 */
#include "test_frames.h"

#include <cstring>

namespace {

uint32_t Mix(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7FEB352Du;
  value ^= value >> 15;
  value *= 0x846CA68Bu;
  value ^= value >> 16;
  return value;
}

uint8_t ByteOf(const TestProject &project, int32_t frame, int32_t index) {
  const uint32_t seed = uint32_t(project.id) * 0x9E3779B9u ^ uint32_t(project.width) << 20 ^
                        uint32_t(project.height) << 8 ^ uint32_t(frame) * 0x85EBCA6Bu;
  return uint8_t(Mix(seed + uint32_t(index) * 0xC2B2AE35u));
}

// The first four bytes: the token of another frame, black to the eye.
void WriteCorner(int32_t frame, uint8_t *bytes, int32_t count) {
  // Token 1 for frame 0, token 0 for every other frame.
  const uint8_t corner[4] = {uint8_t(frame == 0 ? 1 : 0), 0, 0, 0};
  std::memcpy(bytes, corner, size_t(count < 4 ? count : 4));
}

}  // namespace

int32_t TestFrameBytes(const TestProject &project) {
  // Rows of width*3 bytes are rounded up to four: width 3 gives (9+3)/4*4 = 12, and height 2 makes
  // 24.
  return (project.width * 3 + 3) / 4 * 4 * project.height;
}

void RenderTestFrame(const TestProject &project, int32_t frame, uint8_t *image) {
  const int32_t bytes = TestFrameBytes(project);
  for (int32_t i = 0; i < bytes; ++i) image[i] = ByteOf(project, frame, i);
  WriteCorner(frame, image, bytes);
}

bool IsTestFrame(const TestProject &project, int32_t frame, const uint8_t *image) {
  const int32_t bytes = TestFrameBytes(project);
  uint8_t expected[64];
  for (int32_t done = 0; done < bytes;) {
    // Compared in pieces, so that large frames need no second buffer.
    const int32_t piece = bytes - done < 64 ? bytes - done : 64;
    for (int32_t i = 0; i < piece; ++i) expected[i] = ByteOf(project, frame, done + i);
    // Only the first piece holds the corner; a frame under four bytes gets a shortened corner.
    if (done == 0) WriteCorner(frame, expected, piece);
    if (std::memcmp(expected, image + done, size_t(piece)) != 0) return false;
    done += piece;
  }
  return true;
}
