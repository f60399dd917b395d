/*
 * Holds the one output run's state in file-scope variables, because the four callbacks the plug-in
 * calls take no context. StartSession fills the OutputInfo record and the frame buffers from the
 * options. The plug-in then pulls frames through FetchVideo and FetchAudio, polls AbortRequested
 * and calls ReportProgress. A progress report of frameCount of frameCount switches the session
 * from writing to serving: the bar ends, the serving line starts and the ready event is set. The
 * fault options (dying, slow, null or short answers, an early abort) act inside the callbacks, and
 * SessionResult returns the counts of what was served.
 */
#include "host_session.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "console_text.h"
#include "demo_project.h"
#include "frame_image.h"
#include "progress_bar.h"
#include "serving_line.h"
#include "stop_signals.h"
#include "test_frames.h"

namespace {

// The callbacks carry no context, so the one session of the process lives here.
HostOptions options;
// Kept for the whole session, because info.outputPath points into its forPlugin text.
SessionPath outputPath;
OutputInfo info;
// Bytes of one frame image, from FrameImageSizeChecked; also the stride between frames in the
// prerendered buffer.
int32_t imageBytes;
// Bytes of one audio sample frame: two per channel, since the samples are int16_t (e.g. 2 channels
// give 4).
int32_t blockBytes;

std::vector<uint8_t> renderedImage;  // the last frame asked for
// -1 until the first render, so that frame 0 is rendered on its first request.
int32_t renderedFrame = -1;
std::vector<uint8_t> prerendered;  // every frame, with --prerender
std::vector<uint8_t> blackImage;
std::vector<int16_t> audio;

// Set by ReportProgress; FetchAudio applies the audio faults by this frame, not by the sample
// position it is asked for.
int32_t writingFrame;       // the frame the writer reported last
int32_t writingAbortPolls;  // abortRequested calls before serving
// False while writing, true from the final progress report on; it is never reset.
bool serving;
DWORD servingSince;
HANDLE readyEvent;
SessionCounts counts;
ServingLine servingLine;

// The frame image of `frame`: the demo pattern, or with --test-frames the
// test project's frame.
void Render(int32_t frame, uint8_t *image) {
  if (!options.testFrames) {
    RenderDemoFrame(frame, options.width, options.height, image);
    return;
  }
  TestProject project;
  project.id = options.testFrames;
  project.width = options.width;
  project.height = options.height;
  project.frameCount = options.frames;
  project.rate = uint32_t(options.rate);
  project.scale = uint32_t(options.scale);
  RenderTestFrame(project, frame, image);
}

bool Listed(const std::vector<int32_t> &frames, int32_t frame) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// The checks run in this order: dying, delay, counting, null answer, range, image. Every call that
// returns is counted, and a frame on the null list that is also out of range counts as without
// image, not as outside.
void *__cdecl FetchVideo(int32_t frame) {
  // As a crash: nothing is released, the request is never answered.
  if (frame == options.dieAtFrame) TerminateProcess(GetCurrentProcess(), 9);
  // An empty --slow-frames list delays every frame; otherwise only the listed ones are delayed.
  if (options.slowFetchMs > 0 && (options.slowFrames.empty() || Listed(options.slowFrames, frame)))
    Sleep(DWORD(options.slowFetchMs));
  ++counts.framesServed;
  if (Listed(options.nullFrames, frame)) {
    ++counts.framesWithoutImage;
    return nullptr;
  }
  if (frame < 0 || frame >= info.frameCount) {
    ++counts.framesOutside;
    return blackImage.data();
  }
  // The offset is 64-bit: at 1,000,000 bytes a frame, frame 3000 starts at byte 3,000,000,000,
  // which is past int32_t.
  if (!prerendered.empty()) return prerendered.data() + int64_t(frame) * imageBytes;
  // A repeated request for the same frame reuses the buffer without rendering again; a new frame
  // overwrites it, so the plug-in must be done with one image before it asks for the next.
  if (frame != renderedFrame) {
    Render(frame, renderedImage.data());
    renderedFrame = frame;
  }
  return renderedImage.data();
}

void *__cdecl FetchAudio(int32_t start, int32_t length, int32_t *delivered) {
  // The null answer still reports all `length` sample frames as delivered.
  if (Listed(options.nullAudioFrames, writingFrame)) {
    *delivered = length;
    return nullptr;
  }
  // A negative length gives zero sample frames rather than a negative size.
  int32_t count = std::max(length, 0);
  // A short answer halves the count, rounding down: 1001 asked gives 500 delivered.
  if (Listed(options.shortAudioFrames, writingFrame)) count /= 2;
  const size_t samples = size_t(count) * size_t(options.channels);
  // The buffer only grows and is reused; a later call may reallocate it, which moves what an
  // earlier call returned.
  if (audio.size() < samples) audio.resize(samples);
  RenderDemoAudio(start, count, options.channels, uint32_t(options.audioRate), audio.data());
  *delivered = count;
  return audio.data();
}

int32_t __cdecl AbortRequested(void) {
  if (StopRequested()) return 1;
  // While writing, only the poll numbered abortAt + 1 (counting from 1) returns 1, so --abort-at 3
  // stops at the fourth poll and later polls return 0 again. With -1 the target is 0, which the
  // count never reaches.
  if (!serving) return ++writingAbortPolls == int64_t(options.abortAt) + 1 ? 1 : 0;
  // The plug-in asks between requests, so the line moves while it serves.
  if (!options.quiet) ShowServing(&servingLine, GetTickCount(), counts.framesServed);
  // Unsigned subtraction keeps the elapsed time right across the tick count's wrap;
  // --serve-seconds 0 stops at the first poll after serving begins.
  if (options.serveSeconds >= 0 &&
      GetTickCount() - servingSince >= DWORD(options.serveSeconds) * 1000u)
    return 1;
  return 0;
}

// The bar is drawn full before it ends, whatever position was reported last.
void BeginServing() {
  serving = true;
  counts.servingBegan = true;
  servingSince = GetTickCount();
  if (!options.quiet) {
    DrawProgress(info.frameCount, info.frameCount);
    EndProgress();
    WriteText(stdout, "serving the frames of " + outputPath.shown + " (Ctrl-C stops)\n");
    StartServingLine(&servingLine, IsConsole(stderr), servingSince, counts.framesServed);
  }
  // The event is set last, after the serving state and the note are in place.
  if (readyEvent) SetEvent(readyEvent);
}

void __cdecl ReportProgress(int32_t position, int32_t total) {
  if (serving) return;
  // Only the report of frameCount of frameCount begins serving; any report after that returns at
  // the check above.
  if (position == info.frameCount && total == info.frameCount) {
    BeginServing();
    return;
  }
  writingFrame = position;
  if (!options.quiet) DrawProgress(position, total);
}

// Turns a std::bad_alloc into false, so that StartSession can refuse with a message instead of
// throwing.
bool Allocate(std::vector<uint8_t> &buffer, int64_t bytes) {
  try {
    buffer.assign(size_t(bytes), 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

}  // namespace

// Runs before RunOutput. It copies the options and path into the globals that the callbacks read,
// so a later change to the caller's copies has no effect.
bool StartSession(const HostOptions &chosen, const SessionPath &path, std::string *error) {
  options = chosen;
  outputPath = path;
  FrameImageSizeChecked(options.width, options.height, &imageBytes);
  blockBytes = 2 * options.channels;

  info = OutputInfo();
  info.flags = OutputFlags(options);
  info.width = options.width;
  info.height = options.height;
  info.rate = uint32_t(options.rate);
  info.scale = uint32_t(options.scale);
  info.frameCount = options.frames;
  info.audioSampleRate = uint32_t(options.audioRate);
  info.audioChannels = uint32_t(options.channels);
  info.audioSampleCount = AudioSampleCount(options);
  info.audioBlockSize = uint32_t(blockBytes);
  // Points into the session's own copy of the path.
  info.outputPath = outputPath.forPlugin.c_str();
  info.fetchVideo = &FetchVideo;
  info.fetchAudio = &FetchAudio;
  info.abortRequested = &AbortRequested;
  info.reportProgress = &ReportProgress;

  if (!Allocate(renderedImage, imageBytes) || !Allocate(blackImage, imageBytes)) {
    *error = "not enough memory for one frame";
    return false;
  }
  if (options.prerender) {
    // The product is 64-bit; whether that much memory is there is settled by the allocation
    // itself.
    if (!Allocate(prerendered, int64_t(imageBytes) * options.frames)) {
      *error = "not enough memory to prerender the project";
      return false;
    }
    for (int32_t frame = 0; frame < options.frames; ++frame)
      Render(frame, prerendered.data() + int64_t(frame) * imageBytes);
  }
  if (!options.stopEvent.empty() && !WatchStopEvent(options.stopEvent)) {
    *error = "cannot use the stop event '" + options.stopEvent + "'";
    return false;
  }
  if (!options.readyEvent.empty()) {
    // A manual-reset event: once set, it stays set for every waiter.
    readyEvent = CreateEventW(nullptr, TRUE, FALSE, Widen(options.readyEvent).c_str());
    if (!readyEvent) {
      *error = "cannot use the ready event '" + options.readyEvent + "'";
      return false;
    }
    ResetEvent(readyEvent);  // it means this run's serving, not an earlier one's
  }
  // With --quiet no console handler is installed, so only the stop event makes StopRequested true.
  if (!options.quiet) CatchConsoleStop();
  return true;
}

OutputInfo *SessionOutputInfo() {
  return &info;
}

SessionCounts SessionResult() {
  return counts;
}

void EndSessionLines() {
  EndProgress();
  EndServingLine(&servingLine);
}
