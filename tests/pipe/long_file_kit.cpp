// What the long files' test needs on the Windows side:
//   long_file_kit write AVI PCM [--frames N] [--width W] [--height H]
//       [--channels C] [--extensible] [--avi1] [--first-audio BYTES]
//       [--part BYTES] [--chunk BYTES]
// writes a reference AVI (AVI 2.0 with its audio in parts, unless --avi1) and
// its audio as raw 16-bit samples, as a player should read it;
//   long_file_kit wav AVI WAV RIFF_LIMIT
// writes the AVI's audio as zvpipe's --wav does, with the RIFF's size limit
// lowered, so that a few kilobytes make an RF64 file;
//   long_file_kit info AVI
// prints what zvpipe reads of an AVI: "frames N parts P opendml 0|1
// channels C block B audio_bytes A";
//   long_file_kit frames PROJECT_ID WIDTH HEIGHT FRAMES RATE SCALE OUT
// writes the test frames the reference host serves with --test-frames, every
// one, as zvpipe's --raw-bgr24 sends them (top row first, rows unpadded).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reference_avi.h"
#include "synthetic_avi.h"
#include "test_frames.h"
#include "wav_file.h"

namespace {

bool WriteFile(const char *path, const std::vector<uint8_t> &bytes) {
  std::FILE *file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

int Write(int argc, char **argv) {
  SyntheticAvi shape;
  shape.openDml = true;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    const bool valued = i + 1 < argc;
    const long long value = valued ? std::atoll(argv[i + 1]) : 0;
    if (option == "--extensible") {
      shape.extensible = true;
    } else if (option == "--avi1") {
      shape.openDml = false;
    } else if (option == "--frames" && valued) {
      shape.frames = int32_t(value), ++i;
    } else if (option == "--width" && valued) {
      shape.width = int32_t(value), ++i;
    } else if (option == "--height" && valued) {
      shape.height = int32_t(value), ++i;
    } else if (option == "--channels" && valued) {
      shape.channels = uint16_t(value), ++i;
    } else if (option == "--first-audio" && valued) {
      shape.firstAudioBytes = value, ++i;
    } else if (option == "--part" && valued) {
      shape.partAudioBytes = value, ++i;
    } else if (option == "--chunk" && valued) {
      shape.laterChunkBytes = value, ++i;
    } else {
      std::fprintf(stderr, "long_file_kit: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (!WriteFile(argv[2], MakeSyntheticAvi(shape)) || !WriteFile(argv[3], SyntheticAudio(shape))) {
    std::fprintf(stderr, "long_file_kit: cannot write %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  return 0;
}

int Wav(char **argv) {
  ReferenceAvi avi;
  std::string error;
  if (!ReadReferenceAvi(argv[2], &avi, &error) ||
      !WriteWavFile(argv[2], avi, AudioOfFrames(avi, 0, avi.frameCount()), argv[3], &error,
                    WavProgress(), std::strtoull(argv[4], nullptr, 10))) {
    std::fprintf(stderr, "long_file_kit: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Info(char **argv) {
  ReferenceAvi avi;
  std::string error;
  if (!ReadReferenceAvi(argv[2], &avi, &error)) {
    std::fprintf(stderr, "long_file_kit: %s\n", error.c_str());
    return 1;
  }
  std::printf("frames %ld parts %ld opendml %d channels %u block %u audio_bytes %lld\n",
              long(avi.frameCount()), long(avi.parts), avi.openDml ? 1 : 0,
              unsigned(avi.audio.channels), unsigned(avi.audio.blockAlign),
              (long long)avi.audioBytes);
  return 0;
}

int Frames(char **argv) {
  TestProject project;
  project.id = std::atoi(argv[2]);
  project.width = std::atoi(argv[3]);
  project.height = std::atoi(argv[4]);
  project.frameCount = std::atoi(argv[5]);
  project.rate = uint32_t(std::atoll(argv[6]));
  project.scale = uint32_t(std::atoll(argv[7]));
  std::vector<uint8_t> image(size_t(TestFrameBytes(project)));
  const size_t row = image.size() / size_t(project.height);
  const size_t used = size_t(project.width) * 3;
  std::vector<uint8_t> frames;
  for (int32_t frame = 0; frame < project.frameCount; ++frame) {
    RenderTestFrame(project, frame, image.data());
    for (int32_t y = project.height - 1; y >= 0; --y)
      frames.insert(frames.end(), image.begin() + long(size_t(y) * row),
                    image.begin() + long(size_t(y) * row + used));
  }
  return WriteFile(argv[8], frames) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "write") == 0) return Write(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "wav") == 0) return Wav(argv);
  if (argc == 9 && std::strcmp(argv[1], "frames") == 0) return Frames(argv);
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv);
  std::fprintf(stderr, "usage: long_file_kit write | wav | frames ... (see its source)\n");
  return 2;
}
