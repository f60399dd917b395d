#pragma once
// The reference host's command line: the demo project's shape, how the run
// ends, and the faults it can inject into the plug-in's callbacks.
#include <cstdint>
#include <string>
#include <vector>

#include "demo_project.h"

struct HostOptions {
  std::string pluginPath;  // empty: zelvanoor.<ext> beside the host
  std::string outputPath = "demo.avi";
  int32_t width = kDemoProject.width;
  int32_t height = kDemoProject.height;
  int32_t rate = int32_t(kDemoProject.rate);
  int32_t scale = int32_t(kDemoProject.scale);
  int32_t frames = kDemoProject.frameCount;
  int32_t audioRate = int32_t(kDemoProject.audioSampleRate);
  int32_t channels = kDemoProject.audioChannels;
  int32_t audioSamples = -1;  // -1: as long as the video
  bool noAudio = false;
  bool noVideo = false;
  bool rawFlagsGiven = false;
  int32_t rawFlags = 0;
  int32_t serveSeconds = -1;  // -1: serve until stopped
  std::string stopEvent;
  std::string readyEvent;
  int32_t abortAt = -1;     // -1: the writer is never told to stop
  int32_t dieAtFrame = -1;  // -1: the process never ends itself
  std::vector<int32_t> shortAudioFrames;
  std::vector<int32_t> nullAudioFrames;
  int32_t slowFetchMs = 0;
  std::vector<int32_t> slowFrames;  // empty: --slow-fetch-ms holds up every frame
  std::vector<int32_t> nullFrames;
  bool prerender = false;
  // 0: the demo project's frames; else the test frames of the project of this
  // id, whose first bytes never spell their own number.
  int32_t testFrames = 0;
  bool help = false;
  // No writing bar, serving line or serving note: for a host inside another
  // tool, which tells its user in its own words.
  bool quiet = false;
};

// The most memory --prerender may take for the whole project.
constexpr int64_t kPrerenderLimitBytes = int64_t(3) << 29;  // 1.5 GiB

// Fills `options` from the arguments after the program name. On nonsense,
// returns false with a one-line explanation in `error`.
bool ParseHostOptions(int argc, const char *const *argv, HostOptions *options, std::string *error);

// OutputInfo flags for the options: --flags, else video and audio unless
// switched off.
int32_t OutputFlags(const HostOptions &options);

// The project's audio sample frames: --audio-samples, else as many as span the
// video, frames * scale / rate seconds.
int32_t AudioSampleCount(const HostOptions &options);

// The text of --help, with the demo project's shape as the defaults.
std::string HostUsage();
