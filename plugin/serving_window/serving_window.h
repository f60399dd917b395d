#pragma once
// The serving window: while a run serves, a small window of the plug-in's
// own shows what it serves and offers to stop. It lives on a thread of its
// own, so that it never holds up serving and the serving loop never holds it
// up; it reads the run's tally on a timer, is shown without taking the focus
// from the host, and goes when the run ends. ZELVANOOR_WINDOW=0 in the
// environment turns it off.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "serving_tally.h"
#include "warning.h"

struct ServingWindow {
  // Set before its thread starts, and left alone while it runs.
  std::wstring aviName;
  int32_t frameCount = 0;
  const ServingTally *tally = nullptr;
  Language language = Language::kEnglish;
  HANDLE ended = nullptr;  // set when the run ends
  HANDLE thread = nullptr;
  // Set by the window's thread, read by the serving loop.
  std::atomic<bool> stopPressed{false};
};

// Starts the window for a run writing `aviPath` (as the host gave it, in the
// ANSI code page's UTF-16 form) of `frameCount` frames, unless the setting
// turns it off. Where no thread can be started, the run serves without it.
void StartServingWindow(ServingWindow *window, const std::wstring &aviPath, int32_t frameCount,
                        const ServingTally *tally);

// True once the user pressed "Stop serving": the run ends as on the host's abort.
bool StopPressed(const ServingWindow &window);

// Closes the window and waits for its thread. Safe when none was started.
void EndServingWindow(ServingWindow *window);
