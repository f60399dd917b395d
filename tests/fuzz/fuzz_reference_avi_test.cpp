// A random sweep over damaged reference AVIs of both forms: bytes changed,
// sizes and counts set to the values that break arithmetic, pieces cut out
// or repeated, files cut short. The reader must refuse or read, never crash
// or read past the file (the buffer ends where the file does, so the native
// build's AddressSanitizer sees any such read), and what it reads must lie
// inside the file and agree with itself. ZELVANOOR_FUZZ_SEED replays a sweep.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "reference_avi_reader.h"
#include "synthetic_avi.h"

namespace {

constexpr int kIterations = 4000;

uint32_t Seed() {
  const char *text = std::getenv("ZELVANOOR_FUZZ_SEED");
  return text ? uint32_t(std::strtoul(text, nullptr, 0)) : 0x5EEDA7u;
}

struct Mutator {
  std::mt19937 engine;
  uint32_t below(size_t bound) { return bound ? uint32_t(engine() % bound) : 0; }

  uint32_t edgy(uint32_t near) {
    const uint32_t values[] = {0,          1,          2,          3,          4,
                               7,          8,          near - 1,   near + 1,   near * 2,
                               0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF, uint32_t(engine())};
    return values[below(sizeof values / sizeof values[0])];
  }

  // One change, mostly to a 32-bit field at an even offset, where sizes and
  // counts lie.
  void Mutate(std::vector<uint8_t> *file) {
    if (file->empty()) return;
    const size_t at = below(file->size()) & ~size_t(1);
    switch (below(5)) {
      case 0:
        (*file)[at] ^= uint8_t(1u << below(8));
        break;
      case 1:
      case 2:
        if (at + 4 <= file->size()) {
          const uint32_t now = uint32_t((*file)[at]) | uint32_t((*file)[at + 1]) << 8;
          const uint32_t value = edgy(now);
          for (int i = 0; i < 4; ++i) (*file)[at + size_t(i)] = uint8_t(value >> (8 * i));
        }
        break;
      case 3:
        file->resize(below(file->size()));
        break;
      default: {
        const size_t length = below(file->size() - at + 1) % 256;
        if (below(2))
          file->erase(file->begin() + long(at), file->begin() + long(at + length));
        else
          file->insert(file->begin() + long(at), file->begin() + long(at),
                       file->begin() + long(at + length));
      }
    }
  }
};

// What a read claims must hold of any file it accepts.
void CheckAccepted(const std::vector<uint8_t> &file, const ReferenceAviContents &avi) {
  int64_t total = 0;
  for (const AviAudioPiece &piece : avi.audioPieces) {
    ASSERT_GE(piece.offset, 0);
    ASSERT_LE(uint64_t(piece.offset) + piece.bytes, file.size());
    total += piece.bytes;
  }
  ASSERT_EQ(total, avi.audioBytes);
  ASSERT_GE(avi.parts, 1);
  ASSERT_GT(avi.width, 0);
  ASSERT_GT(avi.height, 0);
  ASSERT_GT(avi.rate, 0u);
  ASSERT_GT(avi.scale, 0u);
  if (avi.hasAudio()) {
    ASSERT_GT(avi.audio.blockAlign, 0);
    ASSERT_GT(avi.audio.channels, 0);
  } else {
    ASSERT_TRUE(avi.audioPieces.empty());
  }
}

TEST(ReferenceAviSweep, DamagedFilesAreReadOrRefusedSafely) {
  const uint32_t seed = Seed();
  std::printf("sweep seed 0x%08X (ZELVANOOR_FUZZ_SEED replays it), %d files\n", seed, kIterations);
  Mutator mutator{std::mt19937(seed)};
  std::vector<std::vector<uint8_t>> originals;
  for (const bool openDml : {false, true}) {
    SyntheticAvi shape;
    shape.openDml = openDml;
    shape.frames = 12;
    shape.sampleRate = 8000;
    shape.channels = openDml ? 6 : 2;
    shape.extensible = openDml;
    shape.firstAudioBytes = 2000;
    shape.partAudioBytes = 3000;
    shape.laterChunkBytes = 1000;
    originals.push_back(MakeSyntheticAvi(shape));
  }
  int accepted = 0;
  for (int i = 0; i < kIterations; ++i) {
    std::vector<uint8_t> file = originals[size_t(i) % originals.size()];
    const uint32_t changes = 1 + mutator.below(4);
    for (uint32_t c = 0; c < changes; ++c) mutator.Mutate(&file);
    const std::vector<uint8_t> exact(file);
    const RiffBytes bytes{exact.data(), exact.size()};
    ReferenceAviContents avi;
    std::string reason;
    SCOPED_TRACE("file " + std::to_string(i));
    if (ReadReferenceAviContents(RiffSourceOf(&bytes), int64_t(exact.size()), &avi, &reason)) {
      ++accepted;
      CheckAccepted(exact, avi);
    } else {
      ASSERT_FALSE(reason.empty());
    }
  }
  std::printf("%d of %d damaged files read, the others refused\n", accepted, kIterations);
}

}  // namespace
