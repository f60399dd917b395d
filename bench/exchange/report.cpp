/*
 * Prints the figures of a run as text tables on standard output. The sections come in this order:
 * throughput per size and path, latency, calls per frame, the cost of single calls, the allocation
 * watch, rendering overlap, idle CPU use, and AVI writing speed. PrintFigures walks the Figures
 * struct and hands each row to a helper. Each helper prints "n/a" or skips the row when its main
 * figure has no frames or no positive time.
 */
#include "report.h"

#include <cstdio>

#include "exchange_objects.h"
#include "frame_image.h"

namespace {

// Converts seconds to microseconds for the table columns.
double Us(double seconds) {
  return seconds * 1e6;
}

// fps is 1 / the path's median frame time, and GB/s is fps × bytes / 1e9. L is 1 / (copies +
// ping-pong): with copies of 2 ms and a ping-pong of 0.5 ms, L is 400 fps, and a path median of 3
// ms (333.3 fps) shows as 0.83 × L. The last column uses the mean frame time instead of the
// median.
void PrintRow(const PathRow &row, int32_t bytes) {
  const std::string name = row.ok ? row.name : row.name + " (FAILED)";
  // A path with no samples or a median of zero or less gets "n/a" instead of dividing by it.
  if (row.path.count == 0 || row.path.median <= 0) {
    std::printf("  %-26s %9s\n", name.c_str(), "n/a");
    return;
  }
  const double fps = 1 / row.path.median;
  const double copiesFps = 1 / row.copies.median;
  const double limitFps = 1 / (row.copies.median + row.pingPong.median);
  std::printf("  %-26s %9.1f %6.2f %9.1f %6.2f %8.2f  %6.0f %6.1f %8.1f\n", name.c_str(), fps,
              fps * bytes / 1e9, limitFps, fps / limitFps, fps / copiesFps, Us(row.copies.median),
              Us(row.pingPong.median), 1 / row.path.mean);
}

// Each sum is divided by the frames served or requested, giving calls per frame. The first column
// is the kernel-object calls of this code alone: all such calls minus those counted in the
// platform's modules. The plain minimum is printed as a whole number beside them.
void PrintCalls(const CallsRow &row) {
  const RoleReport &report = row.report;
  if (report.frames <= 0) {
    std::printf("  %-34s n/a\n", row.name.c_str());
    return;
  }
  const double n = double(report.frames);
  const CallCounts &c = report.perFrameCalls;
  std::printf("  %-34s %5.2f %5.2f %5d   %4.2f %4.2f %4.2f %4.2f %4.2f  %5.2f %5.2f\n",
              row.name.c_str(), double(c.kernelObjectCalls() - c.platformKernelObjectCalls()) / n,
              double(c.platformKernelObjectCalls()) / n, row.plainMinimum,
              double(c.calls[kCallWait]) / n, double(c.calls[kCallSetEvent]) / n,
              double(c.calls[kCallResetEvent]) / n, double(c.calls[kCallReleaseMutex]) / n,
              double(c.calls[kCallOtherObject]) / n, double(c.calls[kCallQuery]) / n,
              double(c.calls[kCallAllocation]) / n);
}

// A zero early reading means the watch never started, so the row is left out.
void PrintWatch(const CallsRow &row, int frames) {
  const RoleReport &report = row.report;
  if (report.privateBytesEarly == 0) return;
  std::printf("  %-34s %lld allocations, private bytes %+lld\n", row.name.c_str(),
              (long long)report.allocationsInWatch,
              (long long)(report.privateBytesLate - report.privateBytesEarly));
}

// A wall time of zero is replaced by 1 s, so the share never divides by zero. For example, 0.05 s
// of CPU in 10 s gives 0.500 % of one core.
void PrintIdle(const char *side, const RoleReport &report, long long waits, const char *what) {
  const double wall = report.wallSeconds > 0 ? report.wallSeconds : 1;
  std::printf("  %-34s %.3f s cpu in %.1f s = %.3f %% of one core (%lld %s)\n", side,
              report.cpuSeconds, wall, 100 * report.cpuSeconds / wall, waits, what);
}

// The frame count in the heading comes from the first row, or is 0 when there are no rows.
void PrintOverlap(const std::vector<OverlapRow> &rows) {
  std::printf(
      "\nRendering and working: the host renders R ms per frame, the client works E ms on each\n"
      "(roles of shared/, %d frames timed per row and way, each checked; without: the same\n"
      "exchange without the spare slot, in the same batches; noise: the widest spread\n"
      "(max - min) / median of either's batch figures; request, work: medians per frame\n"
      "with the slot, in ms)\n"
      "                          fps  x 1/(R+E) x 1/max(R,E)  without  x without  noise  "
      "request   work\n",
      rows.empty() ? 0 : rows.front().frames);
  // Prints a size heading whenever the width changes, which relies on the rows arriving grouped by
  // size. Only the width is compared.
  int32_t width = 0;
  for (const OverlapRow &row : rows) {
    if (row.width != width) {
      width = row.width;
      std::printf("%d x %d\n", row.width, row.height);
    }
    // Converts milliseconds to frames per second. With R 20 and E 20, taking turns gives 25 fps
    // and full overlap gives 50 fps, so a row at 40 fps shows 1.60 and 0.80.
    const double turns = 1000.0 / (row.renderMs + row.workMs);
    const double overlap = 1000.0 / (row.renderMs > row.workMs ? row.renderMs : row.workMs);
    char name[40];
    std::snprintf(name, sizeof name, "R %2d, E %2d, %s", row.renderMs, row.workMs,
                  row.random ? "at random" : "in order");
    // The "x without" ratio shows 0 when the run without the slot has no rate.
    std::printf("  %-22s %6.1f %9.2f %11.2f %8.1f %9.2f %5.0f%% %8.2f %6.2f%s\n", name, row.fps,
                row.fps / turns, row.fps / overlap, row.withoutFps,
                row.withoutFps > 0 ? row.fps / row.withoutFps : 0, 100 * row.noise, row.requestMs,
                row.workTookMs, row.ok ? "" : "  (FAILED: a frame was wrong or missing)");
  }
}

void PrintWriting(const WritingFigures &writing) {
  std::printf(
      "\nWriting the reference AVI: %d frames (640 x 360, 29.97 fps) with 48 kHz stereo "
      "audio, %.1f MB\n",
      writing.frames, writing.fileBytes / 1e6);
  // A failed write or a missing timing of either writer prints "n/a" instead of rates.
  if (!writing.ok || writing.writerSeconds <= 0 || writing.plainSeconds <= 0) {
    std::printf("  n/a\n");
    return;
  }
  // Rates are frames divided by seconds. The last figure is the writer's rate over plain
  // WriteFile's.
  const double writerFps = writing.frames / writing.writerSeconds;
  const double plainFps = writing.frames / writing.plainSeconds;
  std::printf("  reference AVI writer  %8.0f fps  %6.2f s\n", writerFps, writing.writerSeconds);
  std::printf("  plain WriteFile       %8.0f fps  %6.2f s   writer = %.2f x WriteFile\n", plainFps,
              writing.plainSeconds, writerFps / plainFps);
}

}  // namespace

void PrintFigures(const Figures &figures) {
  std::printf(
      "\nZelvanoor benchmark: 64-bit build under Wine. Medians of per-frame times; the\n"
      "paths of each block ran in interleaved batches with their own copies and\n"
      "ping-pong, so each ratio compares figures taken under the same load.\n"
      "L = 1 / (two copies + bare two-process event ping-pong)\n");
  std::printf(
      "\nThroughput                       fps   GB/s   L (fps)    x L x copies  copies  "
      "ping   mean fps\n");
  std::printf(
      "                                                                          us    "
      "us\n");
  for (const SizeFigures &size : figures.sizes) {
    // The frame's byte size feeds both the MB in the heading and the GB/s column of each row.
    const int32_t bytes = FrameImageSize(size.width, size.height);
    std::printf("%d x %d (%.2f MB)\n", size.width, size.height, bytes / 1e6);
    for (const PathRow &row : size.rows) PrintRow(row, bytes);
  }

  std::printf("\nLatency, 1 x 1 frame between two processes\n");
  for (const LatencyRow &row : figures.latency) {
    // The last ratio is how many bare ping-pongs one path latency equals.
    std::printf("  %-26s median %6.1f us  p99 %7.1f us  ping-pong %6.1f us  = %.2f x%s\n",
                row.name.c_str(), Us(row.path.median), Us(row.path.p99), Us(row.pingPong.median),
                row.path.median / row.pingPong.median, row.ok ? "" : "  (FAILED)");
  }

  std::printf(
      "\nCalls per frame (counted at the import tables)   ours  plat     plain  "
      "wait  set reset rel other  query alloc\n");
  for (const CallsRow &row : figures.calls) PrintCalls(row);
  std::printf(
      "  (plain: what the plain handshake takes; any two-process design needs 2 per side:\n"
      "  one signal, one wait; SignalObjectAndWait counts as one wait)\n");
  std::printf("\nCost of one call alone (one process, nobody woken), median\n");
  for (const CallCost &cost : figures.callCosts)
    std::printf("  %-48s %7.2f us\n", cost.name.c_str(), Us(cost.medianSeconds));

  std::printf("\nAllocation across %d frames\n", figures.watchedFrames);
  // The allocation section reuses the calls rows. Rows whose watch did not run print nothing.
  for (const CallsRow &row : figures.calls) PrintWatch(row, figures.watchedFrames);

  PrintOverlap(figures.overlap);

  std::printf("\nIdle\n");
  // The count in parentheses differs per line: idle turns for the host, and the recorded frames
  // for the two client lines.
  PrintIdle("host serving, no client (plug-in)", figures.idle.server,
            (long long)figures.idle.server.idleTurns, "polls of 250 ms");
  PrintIdle("client, no server (client role)", figures.idle.client,
            (long long)figures.idle.client.frames, "reply time-outs of 2000 ms");
  PrintIdle("client, host gone (codec driver)", figures.codecIdle,
            (long long)figures.codecIdle.frames,
            "ICDecompress calls; the guard says no run serves, so none waits");

  PrintWriting(figures.writing);
}
