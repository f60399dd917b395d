#pragma once
// The line zvhost shows while it serves: frames served so far and the
// requests answered per second over the last second. Shown on a console
// only, so that logs of the host stay what they were. How many clients wait
// is the plug-in's to know, not the host's: the host sees only the requests
// it answers.
#include <cstdint>
#include <string>

struct ServingLine {
  bool console = false;
  bool anyDrawn = false;
  uint32_t windowStart = 0;    // tick count where the current second began
  int64_t servedAtWindow = 0;  // frames served when it began
  double perSecond = 0;        // requests per second over the last whole window
};

// `console`: whether standard error is a console; `now`: GetTickCount().
void StartServingLine(ServingLine *line, bool console, uint32_t now, int64_t served);

// True when a second or more has passed since the window began: the rate is
// then measured again over that window and a new one begins.
bool MeasureServing(ServingLine *line, uint32_t now, int64_t served);

// "zvhost: 1234 frames served, 29.8 requests/s".
std::string ServingText(const ServingLine &line, int64_t served);

// Redraws the line in place when a new rate is measured (on a console).
void ShowServing(ServingLine *line, uint32_t now, int64_t served);

// Ends the line, so that what follows starts on a line of its own.
void EndServingLine(ServingLine *line);
