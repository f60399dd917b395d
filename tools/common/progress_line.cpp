/*
 * Times a frame loop with the performance counter. StartProgress records the frequency and the
 * start, ShowProgress redraws one carriage-return line at most every quarter second, and
 * EndProgress writes a newline only when a line was drawn.
 */
#include "progress_line.h"

#include <cstdio>

namespace {

constexpr double kRedrawSeconds = 0.25;

double SecondsBetween(const ProgressLine &line, LARGE_INTEGER from, LARGE_INTEGER to) {
  return double(to.QuadPart - from.QuadPart) / double(line.frequency.QuadPart);
}

}  // namespace

void StartProgress(ProgressLine *line, int32_t total, bool quiet) {
  line->quiet = quiet;
  line->total = total;
  QueryPerformanceFrequency(&line->frequency);
  QueryPerformanceCounter(&line->started);
  line->drawn = line->started;
  line->anyDrawn = false;
}

void ShowProgress(ProgressLine *line, int32_t done) {
  if (line->quiet) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Unless quiet, the call at done == total always draws, so the line ends on total/total.
  if (done < line->total && SecondsBetween(*line, line->drawn, now) < kRedrawSeconds) return;
  line->drawn = now;
  line->anyDrawn = true;
  const double seconds = SecondsBetween(*line, line->started, now);
  const double fps = seconds > 0 ? done / seconds : 0;
  // Rounds the time left to whole seconds: 100 frames left at 25 fps gives 4, shown as 0:04.
  const long left = fps > 0 ? long((line->total - done) / fps + 0.5) : 0;
  std::fprintf(stderr, "\r%s: frame %ld/%ld  %.1f fps  %ld:%02ld left ", line->program, long(done),
               long(line->total), fps, left / 60, left % 60);
  std::fflush(stderr);
}

void EndProgress(ProgressLine *line) {
  if (line->anyDrawn) std::fputc('\n', stderr);
  line->anyDrawn = false;
}
