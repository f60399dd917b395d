// zvlongbench [--minutes N] [--channels C] [--keep] FOLDER
// Writes the reference AVI of a project too long for AVI 1.0 (by default
// 1 h 30 min of 48 kHz 5.1 at 29.97 fps, about 3.1 GB) into FOLDER through
// the writer, then copies that file beside itself with CopyFile, and prints
// the writer's MB/s against the copy's on the same disk, with their ratio.
// The rendering of the tone alone is timed too, so that it can be taken out
// of the writer's figure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_rules.h"
#include "avi_file_plan.h"
#include "avifile_calls.h"
#include "demo_project.h"
#include "host_interface.h"
#include "reference_avi_writer.h"

namespace {

const uint32_t kRate = 30000;
const uint32_t kScale = 1001;
const uint32_t kAudioRate = 48000;

// Set by --channels before anything else runs; FetchAudio and the block size both read it.
int channels = 6;
std::vector<int16_t> audio;

// Uses the same shared buffer as the other bench: it grows to the largest slice × channels, and
// each call overwrites the previous slice.
void *__cdecl FetchAudio(int32_t start, int32_t length, int32_t *delivered) {
  if (audio.size() < size_t(length) * channels) audio.resize(size_t(length) * channels);
  RenderDemoAudio(start, length, channels, kAudioRate, audio.data());
  *delivered = length;
  return audio.data();
}

int32_t __cdecl AbortRequested() {
  return 0;
}

// Progress is ignored, so no printing happens inside the timed write.
void __cdecl ReportProgress(int32_t, int32_t) {}

void *__cdecl FetchVideo(int32_t) {
  return nullptr;
}

void PrintWarning(const Warning &) {
  std::printf("the writer reported a failure (its box)\n");
}

// Returns absolute seconds since the counter's origin; only differences between two calls are
// used.
double Now() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

int64_t FileSize(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// Returns 0 for a zero or negative time, which keeps the ratios below from dividing by zero.
double MegabytesPerSecond(int64_t bytes, double seconds) {
  return seconds > 0 ? bytes / 1e6 / seconds : 0;
}

}  // namespace

int main(int argc, char **argv) {
  int32_t minutes = 90;
  bool keep = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc)
      minutes = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--channels") && i + 1 < argc)
      channels = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--keep"))
      keep = true;
    else
      folder = argv[i];
  }
  // Refuses a missing folder and nonpositive minutes or channels. atoi turns text that is not a
  // number into 0, which is refused here.
  if (folder.empty() || minutes <= 0 || channels <= 0) {
    std::fprintf(stderr, "usage: zvlongbench [--minutes N] [--channels C] [--keep] FOLDER\n");
    return 2;
  }
  const std::string aviPath = folder + "\\zvlongbench.avi";
  const std::string copyPath = folder + "\\zvlongbench-copy.avi";

  OutputInfo info = {};
  info.flags = kOutputHasVideo | kOutputHasAudio;
  info.width = 640;
  info.height = 360;
  info.rate = kRate;
  info.scale = kScale;
  // 90 minutes at 30000/1001 fps truncates to 161838 frames.
  info.frameCount = int32_t(int64_t(minutes) * 60 * kRate / kScale);
  info.audioSampleRate = kAudioRate;
  info.audioChannels = uint32_t(channels);
  // Sample frames come from the same floor as the frame count: 161838 frames give 259199740, which
  // at 12 bytes each (the block size below, 6 channels) is about 3.11 GB of audio.
  info.audioSampleCount = int32_t(int64_t(info.frameCount) * kScale * kAudioRate / kRate);
  info.audioBlockSize = uint32_t(2 * channels);
  info.outputPath = aviPath.c_str();
  info.fetchVideo = FetchVideo;
  info.fetchAudio = FetchAudio;
  info.abortRequested = AbortRequested;
  info.reportProgress = ReportProgress;
  aviFileCalls.showWarning = PrintWarning;
  // The plan serves only the project line here, naming the form and its planned bytes.
  const AviFilePlan plan = PlanReferenceAvi(info, RunIdentity());
  std::printf("project: %d min, %ld frames, %d channels at %lu Hz; %s form, %.2f GB planned\n",
              minutes, long(info.frameCount), channels, static_cast<unsigned long>(kAudioRate),
              plan.form == AviForm::kOpenDml ? "OpenDML" : "AVI 1.0", plan.bytes / 1e9);

  double start = Now();
  // Times rendering alone, slice by slice with AudioSliceBound as in the writer's rule and
  // skipping empty slices, so that it can be subtracted from the write time.
  for (int32_t i = 0; i < info.frameCount; ++i) {
    const int32_t first = AudioSliceBound(info.audioSampleCount, i, info.frameCount);
    const int32_t end = AudioSliceBound(info.audioSampleCount, i + 1, info.frameCount);
    int32_t delivered;
    if (end > first) FetchAudio(first, end - first, &delivered);
  }
  const double renderSeconds = Now() - start;

  start = Now();
  const int32_t result = WriteReferenceAvi(&info);
  const double writeSeconds = Now() - start;
  const int64_t bytes = FileSize(aviPath);

  start = Now();
  // FALSE lets CopyFile overwrite a copy left by an earlier run.
  const bool copied = CopyFileA(aviPath.c_str(), copyPath.c_str(), FALSE) != 0;
  const double copySeconds = Now() - start;

  const double writer = MegabytesPerSecond(bytes, writeSeconds);
  // When rendering took longer than the write, the remaining time is not positive and this shows
  // 0.
  const double writerAlone = MegabytesPerSecond(bytes, writeSeconds - renderSeconds);
  const double copy = MegabytesPerSecond(bytes, copySeconds);
  std::printf("rendering the tone only        %7.2f s\n", renderSeconds);
  std::printf("writer (result %ld)             %7.2f s  %7.1f MB/s  file %lld bytes\n",
              long(result), writeSeconds, writer, static_cast<long long>(bytes));
  std::printf("writer without the rendering   %7.2f s  %7.1f MB/s\n", writeSeconds - renderSeconds,
              writerAlone);
  std::printf("CopyFile of that file          %7.2f s  %7.1f MB/s  %s\n", copySeconds, copy,
              copied ? "ok" : "FAILED");
  // A copy rate of 0 prints a ratio of 0 rather than dividing.
  std::printf("ratio writer / copy            %7.2f (without the rendering %.2f)\n",
              copy > 0 ? writer / copy : 0, copy > 0 ? writerAlone / copy : 0);
  // The copy is always deleted; the written AVI stays only with --keep.
  DeleteFileA(copyPath.c_str());
  if (!keep) DeleteFileA(aviPath.c_str());
  return result == 1 && copied ? 0 : 1;
}
