/*
 * Backs the scripted host with file-scope state. TestHostInfo resets the log, the project, the
 * serving flag and the buffers, then returns an OutputInfo whose callbacks read and write that
 * state. FetchVideo and FetchAudio render into buffers owned here, so each returned pointer is
 * overwritten by the next call. TestHostInfo must run before RunOutput calls back, and outputPath
 * points into the file-scope path, so it holds only until the next TestHostInfo.
 */
#include "test_host.h"

#include "demo_project.h"
#include "frame_image.h"

namespace {

TestHostLog hostLog;
AbortAnswer abortAnswer;
TestProject project;
int32_t frameTotal;
bool serving;
std::string path;
std::vector<uint8_t> image;
std::vector<int16_t> audio;
HANDLE servingEvent;

void *__cdecl FetchVideo(int32_t frame) {
  hostLog.fetchedFrames.push_back(frame);
  RenderTestFrame(project, frame, image.data());
  return image.data();
}

void *__cdecl FetchAudio(int32_t start, int32_t length, int32_t *delivered) {
  ++hostLog.audioCalls;
  // The audio has two interleaved channels, so length frames need length × 2 samples.
  audio.resize(size_t(length) * 2);
  RenderDemoAudio(start, length, 2, 48000, audio.data());
  *delivered = length;
  return audio.data();
}

int32_t __cdecl AbortRequested(void) {
  ++hostLog.abortCalls;
  if (serving) ++hostLog.abortCallsWhileServing;
  return abortAnswer(hostLog, serving);
}

void __cdecl ReportProgress(int32_t position, int32_t total) {
  // Only the report (frameCount, frameCount) starts serving; any other pair counts as writing.
  if (position == frameTotal && total == frameTotal) {
    ++hostLog.servingReports;
    serving = true;
    SetEvent(servingEvent);
  } else {
    ++hostLog.writingReports;
  }
}

}  // namespace

OutputInfo TestHostInfo(int32_t width, int32_t height, int32_t frameCount, int32_t flags,
                        const std::string &outputPath, AbortAnswer answer) {
  hostLog = TestHostLog();
  abortAnswer = answer;
  project = TestProject();
  project.width = width;
  project.height = height;
  project.frameCount = frameCount;
  project.rate = 30000;
  project.scale = 1001;
  frameTotal = frameCount;
  serving = false;
  path = outputPath;
  int32_t bytes = 0;
  FrameImageSizeChecked(width, height, &bytes);
  image.assign(size_t(bytes), 0);
  // The event is made once and kept across runs; resetting it clears the signal that a previous
  // run left set.
  if (!servingEvent) servingEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(servingEvent);

  OutputInfo info = {};
  info.flags = flags;
  info.width = width;
  info.height = height;
  info.rate = project.rate;
  info.scale = project.scale;
  info.frameCount = frameCount;
  info.audioSampleRate = 48000;
  info.audioChannels = 2;
  // Computed in 64 bits so the product cannot overflow; 300 frames give 300 × 1001 × 48000 / 30000
  // = 480480 samples.
  info.audioSampleCount = int32_t(int64_t(frameCount) * 1001 * 48000 / 30000);
  info.audioBlockSize = 4;
  info.outputPath = path.c_str();
  info.fetchVideo = &FetchVideo;
  info.fetchAudio = &FetchAudio;
  info.abortRequested = &AbortRequested;
  info.reportProgress = &ReportProgress;
  return info;
}

const TestHostLog &TestHostRecord() {
  return hostLog;
}

const TestProject &TestHostProject() {
  return project;
}

HANDLE TestHostServingEvent() {
  return servingEvent;
}
