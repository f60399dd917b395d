/*
 * Measures the frame rate the shared server role reaches when the host spends R ms rendering each
 * frame and the client spends E ms working on each, with the spare slot and without it, in order
 * and at random. For each size it starts two serving processes and alternates batches between
 * them, so both figures come from the same load. The medians over the batches fill one OverlapRow
 * per pace and order. After the last pace, each server is set back to cycle order with no render
 * time and fetches one more frame before it is stopped.
 */
#include "render_overlap.h"

#include <algorithm>

#include "clock.h"
#include "raw_exchange.h"

namespace {

struct Pace {
  int renderMs, workMs;
};
// Pairs of render and work time: equal, rendering faster than working, and working faster than
// rendering.
constexpr Pace kPaces[] = {{20, 20}, {5, 20}, {20, 5}};
struct Size {
  int32_t width, height;
};
constexpr Size kSizes[] = {{640, 360}, {1920, 1080}};
constexpr int32_t kRunFrames = 300;
constexpr int kBatches = 5;
// The first frame of a batch does not count: the slot may have held it since
// the batch before, and it would come for free.
constexpr int kFramesPerBatch = 13;

// Takes the vector by value, so sorting leaves the caller's copy alone. An even count gives the
// upper middle: {1, 2, 3, 4} gives 3. An empty vector gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The result is (max - min) / median, so {9, 10, 12} gives (12 - 9) / 10 = 0.3. A median of zero
// or less returns 0 instead of dividing.
double RelativeRange(const std::vector<double> &values) {
  const double median = Median(values);
  if (median <= 0) return 0;
  const auto range = std::minmax_element(values.begin(), values.end());
  return (*range.second - *range.first) / median;
}

// The frames per second of one batch, its first frame left out.
double BatchFps(ServingProcess *server) {
  std::vector<double> periods;
  // The batch appends 13 times to an empty vector. The result is 12 divided by the sum of samples
  // 1..12: twelve frames taking 0.3 s in all give 40 fps. With no samples the total stays 0 and
  // the result is 0.
  ExchangeBatch(server, kFramesPerBatch, &periods);
  double total = 0;
  for (size_t i = 1; i < periods.size(); ++i) total += periods[i];
  return total > 0 ? double(periods.size() - 1) / total : 0;
}

}  // namespace

std::vector<OverlapRow> MeasureOverlap() {
  std::vector<OverlapRow> rows;
  for (const Size &size : kSizes) {
    ServingProcess spare, without;
    // If either process fails to start, no batch runs. The rows are still produced, with zero
    // figures and ok false.
    const bool serving =
        StartExchangeServer(&spare, size.width, size.height, 0, kServerShared, kRunFrames) &&
        StartExchangeServer(&without, size.width, size.height, 0, kServerSharedWithoutSpare,
                            kRunFrames);
    for (const Pace &pace : kPaces) {
      SetRenderMs(&spare, DWORD(pace.renderMs));
      SetRenderMs(&without, DWORD(pace.renderMs));
      for (bool random : {false, true}) {
        OverlapRow row;
        row.width = size.width;
        row.height = size.height;
        row.renderMs = pace.renderMs;
        row.workMs = pace.workMs;
        row.random = random;
        std::vector<double> withFps, withoutFps;
        // Resets both servers for each row, so the ok flag and the request and work medians cover
        // only that row's batches.
        for (ServingProcess *server : {&spare, &without}) {
          server->order = random ? kRandom : kInOrder;
          server->workMs = DWORD(pace.workMs);
          server->ok = true;
          server->requestTimes.clear();
          server->workTimes.clear();
        }
        for (int batch = 0; serving && batch < kBatches; ++batch) {
          withFps.push_back(BatchFps(&spare));
          withoutFps.push_back(BatchFps(&without));
        }
        row.fps = Median(withFps);
        row.withoutFps = Median(withoutFps);
        row.noise = std::max(RelativeRange(withFps), RelativeRange(withoutFps));
        row.requestMs = 1000 * Median(spare.requestTimes);
        row.workTookMs = 1000 * Median(spare.workTimes);
        // Counts the timed frames of one server: 5 × (13 - 1) = 60.
        row.frames = kBatches * (kFramesPerBatch - 1);
        row.ok = serving && spare.ok && without.ok;
        rows.push_back(row);
      }
    }
    for (ServingProcess *server : {&spare, &without}) {
      server->order = kCycle;  // its last image is checked whole on stop
      server->workMs = 0;
      // Drops the render time so the closing one-frame batch does not wait on the last pace's
      // delay.
      SetRenderMs(server, 0);
      std::vector<double> ignored;
      ExchangeBatch(server, 1, &ignored);
      StopExchangeServer(server);
    }
  }
  return rows;
}
