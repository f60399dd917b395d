#pragma once
// The live part of the check: a test host of the check's own loads the
// installed plug-in and outputs a short demo project through it, and the
// codec decodes every frame of it while it serves, in this process and, where
// the check of the other bitness lies beside this one, in that one too.
#include <string>

enum class LiveOutcome {
  kWorks,           // served, and every frame decoded exactly
  kNotLoaded,       // the plug-in file could not be loaded
  kNoPluginTable,   // the file is no output plug-in
  kDidNotServe,     // the run ended, or never came to serve
  kNoDecompressor,  // the system found no codec for the served file
  kWrongFrames,     // frames decoded, but not the ones served
};

struct LiveResult {
  LiveOutcome outcome = LiveOutcome::kDidNotServe;
  int framesRight = 0;
  int frames = 0;
  unsigned long systemError = 0;  // kNotLoaded: why
  // The other bitness's check, when it ran: its exit status; -1 when it did
  // not run (not beside this one).
  int otherStatus = -1;
};

// The demo project the live test serves.
constexpr int kLiveWidth = 64, kLiveHeight = 48, kLiveFrames = 10;

// otherCheck: the check program of the other bitness, or empty.
LiveResult RunLiveTest(const std::wstring &pluginPath, const std::wstring &otherCheck);

// Decodes every frame of the served demo project at `avi` and compares it
// with the demo frame: kWorks, kNoDecompressor or kWrongFrames.
LiveResult DecodeServedProject(const std::wstring &avi);
