/*
 * Measures and draws the serving line. StartServingLine opens a one-second window, and ShowServing
 * is called on every poll but redraws only when MeasureServing finds that window over.
 * EndServingLine ends the line if anything was drawn.
 */
#include "serving_line.h"

#include <cstdio>

namespace {

constexpr uint32_t kWindowMs = 1000;

}  // namespace

void StartServingLine(ServingLine *line, bool console, uint32_t now, int64_t served) {
  *line = ServingLine();
  line->console = console;
  line->windowStart = now;
  line->servedAtWindow = served;
}

bool MeasureServing(ServingLine *line, uint32_t now, int64_t served) {
  const uint32_t elapsed = now - line->windowStart;  // wraps with the tick count
  if (elapsed < kWindowMs) return false;
  // 45 frames over 1500 ms gives 30.0 per second.
  line->perSecond = double(served - line->servedAtWindow) * 1000.0 / double(elapsed);
  line->windowStart = now;
  line->servedAtWindow = served;
  return true;
}

std::string ServingText(const ServingLine &line, int64_t served) {
  char text[96];
  std::snprintf(text, sizeof text, "zvhost: %lld frames served, %.1f requests/s",
                static_cast<long long>(served), line.perSecond);
  return text;
}

void ShowServing(ServingLine *line, uint32_t now, int64_t served) {
  // Off a console the rate is still measured, but nothing is drawn.
  if (!MeasureServing(line, now, served) || !line->console) return;
  std::fprintf(stderr, "\r%s ", ServingText(*line, served).c_str());
  std::fflush(stderr);
  line->anyDrawn = true;
}

void EndServingLine(ServingLine *line) {
  if (line->anyDrawn) std::fputc('\n', stderr);
  line->anyDrawn = false;
}
