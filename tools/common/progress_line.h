#pragma once
// The progress line on standard error: frames done of the total, frames per
// second and the time left, redrawn in place a few times a second.
#include <windows.h>

#include <cstdint>

struct ProgressLine {
  const char *program = "zvpipe";  // the name the line starts with
  bool quiet = false;
  int32_t total = 0;
  LARGE_INTEGER frequency = {}, started = {}, drawn = {};
  bool anyDrawn = false;
};

void StartProgress(ProgressLine *line, int32_t total, bool quiet);

// After `done` frames; draws only when the last drawing is old enough, or
// when `done` reaches the total.
void ShowProgress(ProgressLine *line, int32_t done);

// Ends the line, so that a message after it starts on a line of its own.
void EndProgress(ProgressLine *line);
