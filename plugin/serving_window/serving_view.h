#pragma once
// What the serving window shows, from the run's tally: the figures it
// measures on its own timer and their lines in the user's language. No
// platform call: the tests read every line in both languages.
#include <cstdint>
#include <string>

#include "warning.h"

// The window's own account between two looks at the tally: the rate over
// whole seconds, and when it last saw the request count move.
struct ServingWatch {
  uint32_t windowStart = 0;      // tick count where the current second began
  int32_t requestsAtWindow = 0;  // requests counted when it began
  int32_t perSecondTenths = 0;   // over the last whole window, in tenths
  int32_t requestsSeen = 0;
  bool anyRequest = false;
  uint32_t lastRequestSeen = 0;  // tick count of the look that saw the count move
};

// `now` is GetTickCount(), `requests` the tally's count at that moment.
void StartWatch(ServingWatch *watch, uint32_t now, int32_t requests);
void WatchTally(ServingWatch *watch, uint32_t now, int32_t requests);

// The figures of one look.
struct ServingFigures {
  int32_t framesServed = 0;
  int32_t highestFrame = -1;  // -1: no frame of the run asked yet
  int32_t frameCount = 0;
  int32_t perSecondTenths = 0;
  int64_t msSinceRequest = -1;  // -1: no request yet
};

ServingFigures FiguresOf(const ServingWatch &watch, uint32_t now, int32_t framesServed,
                         int32_t highestFrame, int32_t frameCount);

struct ServingLines {
  std::wstring caption;
  std::wstring avi;
  std::wstring served;
  std::wstring rate;
  std::wstring highest;
  std::wstring lastRequest;
  std::wstring stop;  // the button
};

// `aviName`: the reference AVI's file name, without its folder.
ServingLines ServingWindowLines(const std::wstring &aviName, const ServingFigures &figures,
                                Language language);

// The caption alone, which does not change while the run serves.
std::wstring ServingWindowCaption(Language language);

// Whether the setting (the environment variable's value; null when it is not
// set) leaves the window on: only "0" turns it off.
bool ServingWindowWanted(const wchar_t *setting);

// The file name at the end of `path`.
std::wstring FileNameOf(const std::wstring &path);
