/*
 * Runs every measurement of the benchmark in turn and hands the collected Figures to PrintFigures.
 * For each of three frame sizes it measures the raw exchange roles, the full path through the
 * plug-in host and the codec driver, and, at the first size only, the reference host. Each block
 * interleaves its path batches with ping-pong and plain-copy batches, so that every sample set
 * covers the same stretch of time. The ping-pong partner lives from before the size loop until the
 * latency runs end, and AVIFileInit and AVIFileExit enclose every block.
 */
#include "bench_run.h"

#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_host.h"
#include "call_cost.h"
#include "clock.h"
#include "copy_limit.h"
#include "demo_host.h"
#include "event_pingpong.h"
#include "exchange_objects.h"
#include "idle_cost.h"
#include "raw_exchange.h"
#include "render_overlap.h"
#include "report.h"
#include "vfw_path.h"
#include "writing_speed.h"

namespace {

struct FrameSize {
  int32_t width, height;
  int batch;  // frames per interleaved batch
};
// Larger frames get smaller batches: 10 frames per batch at 1920 x 1080, 20 at 1280 x 720 and 50
// at 640 x 360.
constexpr FrameSize kSizes[] = {{1920, 1080, 10}, {1280, 720, 20}, {640, 360, 50}};
// Each per-size block keeps interleaving batches until this many seconds have passed since its
// server or host became ready, however many samples that yields.
constexpr double kSecondsPerBlock = 5;
constexpr int kPingPongBatch = 50;
constexpr int kLatencyFrames = 10000;
constexpr int kWatchFrom = 200;  // memory is compared between this frame and the last
constexpr double kIdleSeconds = 10;
constexpr int32_t kProjectFrames = 4;          // distinct frames served and cycled through
constexpr int32_t kRandomFrames = 300;         // frames drawn from at random
constexpr int32_t kLongProjectFrames = 18000;  // ten minutes at 29.97 fps

// Written to stderr and flushed at once, so each stage shows as it begins, even while a long block
// is still running.
void Progress(const char *what) {
  std::fprintf(stderr, "zvbench: %s\n", what);
  std::fflush(stderr);
}

// GetTempPathA returns the folder with a trailing backslash, so callers append a bare file name.
std::string TempFolder() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

struct Samples {
  std::vector<double> pingPong, copies, a, b;
  // Reserving 65,536 places per vector keeps push_back from reallocating inside the timed loops
  // until that many samples are held.
  Samples() {
    for (auto *samples : {&pingPong, &copies, &a, &b}) samples->reserve(1 << 16);
  }
};

// A path with no samples is reported as failed even when its flags say ok, as when its server or
// host never started and the loop never ran.
PathRow Row(const char *name, const std::vector<double> &path, const Samples &samples, bool ok) {
  PathRow row;
  row.name = name;
  row.path = Summarize(path);
  row.pingPong = Summarize(samples.pingPong);
  row.copies = Summarize(samples.copies);
  row.ok = ok && !path.empty();
  return row;
}

// Block one: the product's exchange roles alone between two processes.
void MeasureRawBlock(PongPartner *pong, CopyBench *copies, const FrameSize &size,
                     SizeFigures *figures) {
  Samples samples;
  ServingProcess shared;
  // A watchFrom of 0 turns the memory and allocation watch off for this block.
  const bool serving = StartExchangeServer(&shared, size.width, size.height, 0, kServerShared);
  const double end = NowSeconds() + kSecondsPerBlock;
  // The loop is skipped when the server did not start; each turn runs one batch of each kind,
  // always in the same order.
  while (serving && NowSeconds() < end) {
    PingPongBatch(pong, kPingPongBatch, &samples.pingPong);
    CopyBatch(copies, size.batch, &samples.copies);
    ExchangeBatch(&shared, size.batch, &samples.a);
  }
  StopExchangeServer(&shared);
  figures->rows.push_back(Row("roles of shared/", samples.a, samples, serving && shared.ok));
}

// Block two: the full path, the real plug-in serving in a host process and
// the real codec driver in this one.
void MeasureVfwBlock(PongPartner *pong, CopyBench *copies, const FrameSize &size,
                     SizeFigures *figures, RoleReport *server, VfwClient *client) {
  Samples samples;
  HostProject project;
  project.width = size.width;
  project.height = size.height;
  project.frames = kProjectFrames;
  project.prepared = kProjectFrames;
  HostProcess host;
  char name[64];
  std::snprintf(name, sizeof name, "zvbench-%dx%d.avi", size.width, size.height);
  // StartHost returns only once the host has written the whole project to this file and begun
  // serving, so the client opens a finished AVI.
  const bool open =
      StartHost(&host, project, TempFolder() + name) &&
      OpenVfwClient(client, host.path.c_str(), size.width, size.height, kProjectFrames);
  const double end = NowSeconds() + kSecondsPerBlock;
  while (open && NowSeconds() < end) {
    PingPongBatch(pong, kPingPongBatch, &samples.pingPong);
    CopyBatch(copies, size.batch, &samples.copies);
    DecompressBatch(client, size.batch, &samples.a);
    GetFrameBatch(client, size.batch, &samples.b);
  }
  // The client is closed before the host is stopped, and the file is deleted only after both are
  // done with it.
  CloseVfwClient(client);
  StopHost(&host);
  DeleteFileA(host.path.c_str());
  *server = host.report;
  figures->rows.push_back(Row("ICDecompress", samples.a, samples, open && client->decompressOk));
  figures->rows.push_back(Row("AVIStreamGetFrame", samples.b, samples, open && client->getFrameOk));
}

// Block three: the same client paths against the reference host, whose
// demo project is rendered beforehand.
void MeasureDemoHostBlock(PongPartner *pong, CopyBench *copies, const FrameSize &size,
                          SizeFigures *figures) {
  Samples samples;
  DemoHost host;
  VfwClient client;
  char name[64];
  std::snprintf(name, sizeof name, "zvbench-zvhost-%dx%d.avi", size.width, size.height);
  // The demo host serves for 8 seconds, 3 more than the measuring loop, so it is still serving
  // when the loop ends; WaitDemoHost then ends it.
  const int serveSeconds = int(kSecondsPerBlock) + 3;
  const bool open =
      StartDemoHost(&host, size.width, size.height, kProjectFrames, serveSeconds,
                    TempFolder() + name) &&
      OpenVfwClient(&client, host.path.c_str(), size.width, size.height, kProjectFrames);
  const double end = NowSeconds() + kSecondsPerBlock;
  while (open && NowSeconds() < end) {
    PingPongBatch(pong, kPingPongBatch, &samples.pingPong);
    CopyBatch(copies, size.batch, &samples.copies);
    DecompressBatch(&client, size.batch, &samples.a);
    GetFrameBatch(&client, size.batch, &samples.b);
  }
  CloseVfwClient(&client);
  WaitDemoHost(&host);
  figures->rows.push_back(
      Row("ICDecompress, zvhost", samples.a, samples, open && client.decompressOk));
  figures->rows.push_back(
      Row("AVIStreamGetFrame, zvhost", samples.b, samples, open && client.getFrameOk));
}

// 1 x 1 requests in long runs, with the memory and allocation watch.
void MeasureLatency(PongPartner *pong, Figures *figures) {
  // 10,200 counted requests: 200 before the watch begins and 10,000 watched after it.
  const int total = kWatchFrom + kLatencyFrames;
  {
    // The same roles on a run made without the guard: the plain handshake,
    // which clients of earlier builds still speak, next to numbered requests.
    Samples samples;
    ServingProcess plain, server;
    // Both servers run at 1 x 1, where the image copy is smallest; only the numbered server
    // watches memory, from its 200th counted request on.
    const bool serving = StartExchangeServer(&plain, 1, 1, 0, kServerPlain) &&
                         StartExchangeServer(&server, 1, 1, kWatchFrom, kServerShared);
    // Batches of 500 overshoot the goal: after 21 turns each server has 10,500 samples, and only
    // then does the loop test fail.
    while (serving && int(samples.a.size()) < total) {
      PingPongBatch(pong, 200, &samples.pingPong);
      ExchangeBatch(&server, 500, &samples.a);
      ExchangeBatch(&plain, 500, &samples.b);
    }
    StopExchangeServer(&plain);
    StopExchangeServer(&server);
    figures->latency.push_back({"roles, plain handshake", Summarize(samples.b),
                                Summarize(samples.pingPong), serving && plain.ok});
    figures->latency.push_back({"roles of shared/", Summarize(samples.a),
                                Summarize(samples.pingPong), serving && server.ok});
    figures->calls.push_back({"roles of shared/: client", server.client, 5});
    figures->calls.push_back({"roles of shared/: server", server.server, 3});
    figures->calls.push_back({"roles, plain handshake: client", plain.client, 5});
    figures->calls.push_back({"roles, plain handshake: server", plain.server, 3});
  }
  {
    // Every request a round trip: frames drawn at random are never waiting
    // in the spare slot.
    Samples samples;
    ServingProcess server;
    // Set before starting, because StartExchangeServer's warm-up requests already draw their
    // tokens through NextToken.
    server.order = kRandom;
    const bool serving = StartExchangeServer(&server, 1, 1, 0, kServerShared, kRandomFrames);
    // 10,000 is an exact multiple of 500, so this loop ends after 20 turns; no watch runs here.
    while (serving && int(samples.a.size()) < kLatencyFrames) {
      PingPongBatch(pong, 200, &samples.pingPong);
      ExchangeBatch(&server, 500, &samples.a);
    }
    StopExchangeServer(&server);
    figures->latency.push_back({"roles of shared/, at random", Summarize(samples.a),
                                Summarize(samples.pingPong), serving && server.ok});
    figures->calls.push_back({"roles of shared/ at random: client", server.client, 5});
    figures->calls.push_back({"roles of shared/ at random: server", server.server, 3});
  }
  for (bool random : {false, true}) {
    Samples samples;
    HostProject project;
    project.width = 1;
    project.height = 1;
    // The random run draws among 300 distinct frames, so its requests are round trips; the ordered
    // run cycles through 4.
    project.frames = random ? kRandomFrames : kProjectFrames;
    HostProcess host;
    host.control = nullptr;
    VfwClient client;
    client.watchFrom = random ? 0 : kWatchFrom;
    client.random = random;
    bool open = StartHost(&host, project, TempFolder() + "zvbench-1x1.avi");
    if (open) {
      // Set after StartHost has seen the host ready but before the client opens the file, so the
      // host compares its served frames against this value from the first request on; the random
      // run's 0 turns the watch off.
      host.control->watchFrom = client.watchFrom;
      open = OpenVfwClient(&client, host.path.c_str(), 1, 1, project.frames);
    }
    // The ordered run collects 10,200 samples to cover the watch; the random run collects 10,000.
    while (open && int(samples.a.size()) < (random ? kLatencyFrames : total)) {
      PingPongBatch(pong, 200, &samples.pingPong);
      DecompressBatch(&client, 500, &samples.a);
    }
    CloseVfwClient(&client);
    StopHost(&host);
    DeleteFileA(host.path.c_str());
    figures->latency.push_back({random ? "ICDecompress, at random" : "ICDecompress (codec driver)",
                                Summarize(samples.a), Summarize(samples.pingPong),
                                open && client.decompressOk});
    figures->calls.push_back(
        {random ? "ICDecompress at random: client" : "ICDecompress: client (codec)",
         client.decompress, 5});
    figures->calls.push_back(
        {random ? "ICDecompress at random: server" : "ICDecompress: server (plug-in)", host.report,
         3});
  }
  // The watch spans the requests after the 200th, which is 10,000 of them in the watched runs.
  figures->watchedFrames = kLatencyFrames;
}

}  // namespace

int RunBenchmark(int argc, char **argv) {
  Figures figures;
  AVIFileInit();
  PongPartner pong;
  if (!StartPongPartner(&pong)) {
    std::fprintf(stderr, "zvbench: the ping-pong partner did not start\n");
    return 1;
  }
  RoleReport getFrameCalls;
  for (const FrameSize &size : kSizes) {
    char what[64];
    std::snprintf(what, sizeof what, "%d x %d", size.width, size.height);
    Progress(what);
    SizeFigures sizeFigures;
    sizeFigures.width = size.width;
    sizeFigures.height = size.height;
    CopyBench copies;
    PrepareCopyBench(&copies, size.width, size.height, kProjectFrames);
    MeasureRawBlock(&pong, &copies, size, &sizeFigures);
    RoleReport server;
    VfwClient client;
    MeasureVfwBlock(&pong, &copies, size, &sizeFigures, &server, &client);
    // Only the first size, 1920 x 1080, keeps the client's AVIStreamGetFrame call counts and runs
    // the reference host block.
    if (&size == &kSizes[0]) {
      getFrameCalls = client.getFrameReport;
      MeasureDemoHostBlock(&pong, &copies, size, &sizeFigures);
    }
    figures.sizes.push_back(sizeFigures);
  }
  Progress("1 x 1 latency, 10,000 frames each");
  MeasureLatency(&pong, &figures);
  // Added after the latency rows, although it was measured in the first size's block.
  figures.calls.push_back({"AVIStreamGetFrame: client, 1080p", getFrameCalls, 5});
  StopPongPartner(&pong);

  Progress("rendering and working: R ms per frame in the host, E ms in the client");
  figures.overlap = MeasureOverlap();

  Progress("cost of single calls");
  figures.callCosts = MeasureCallCosts(2000);

  Progress("idle cost, 10 s, then the codec with its host gone");
  figures.idle = MeasureIdle(kIdleSeconds, TempFolder());
  figures.codecIdle = MeasureCodecIdle(2, TempFolder());

  Progress("writing a long project");
  figures.writing = MeasureWriting(kLongProjectFrames, TempFolder());
  // The AVI library is closed only after the last measurement that goes through it.
  AVIFileExit();

  PrintFigures(figures);
  return 0;
}
