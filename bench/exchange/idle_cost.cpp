/*
 * Measures what waiting costs when no frames are delivered. MeasureIdle creates exchange objects
 * under a private prefix and serves none of them, starts an idle bench host, and then runs a
 * client role in its own process; that client keeps asking, timing out each time, and reports
 * through a second control block. MeasureCodecIdle opens the codec and begins decompression while
 * a host runs, then stops the host and times the codec's calls that follow.
 */
#include "idle_cost.h"

#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdio>
#include <vector>

#include "bench_host.h"
#include "clock.h"
#include "exchange_objects.h"
#include "frame_copy.h"
#include "frame_formats.h"
#include "plain_timeout.h"

namespace {
// Private names: the idle client must not be answered by the idle server.
constexpr char kIdlePrefix[] = "ZvBenchIdle";
}  // namespace

int RunIdleClientRole(int requests) {
  Control *control = OpenControl(kSecondControlName);
  ExchangeClient objects = OpenExchangeObjects(kIdlePrefix);
  if (!control || !objects.complete()) return 1;
  // Each request gives up after the plain time-out, as before, so that the
  // figure stays one of the same number of requests.
  objects.hostWaitCapMs = kClientReplyTimeoutMs;
  std::vector<uint8_t> output(4);
  RoleReport &report = control->report;
  const double cpuStart = ProcessCpuSeconds(GetCurrentProcess());
  const double wallStart = NowSeconds();
  control->ready = 1;
  FrameRequest asked;
  asked.stream.width = 1;
  asked.stream.height = 1;
  for (int32_t token = 0; token < requests; ++token) {
    asked.frame = token;
    RequestFrameCopy(objects, asked, output.data());
    ++report.frames;
  }
  report.cpuSeconds = ProcessCpuSeconds(GetCurrentProcess()) - cpuStart;
  report.wallSeconds = NowSeconds() - wallStart;
  CloseExchangeObjects(&objects);
  control->done = 1;
  return 0;
}

IdleRun MeasureIdle(double seconds, const std::string &folder) {
  IdleRun run;
  HANDLE clientMapping;
  Control *client = CreateControl(&clientMapping, kSecondControlName);
  // The objects of a client whose server has gone: they exist, nobody serves.
  ExchangeServer orphaned;
  RunShape shape;
  shape.width = 1;
  shape.height = 1;
  CreateExchangeObjects(&orphaned, shape, ExchangeGuarding::kPlainOnly, kIdlePrefix);
  // One request per client time-out over the idle span, rounded; a time-out of 500 ms, for
  // instance, would give 10,000 / 500 = 20 requests.
  const int requests = int(seconds * 1000 / kClientReplyTimeoutMs + 0.5);
  char arguments[32];
  std::snprintf(arguments, sizeof arguments, "idle-client %d", requests);
  HostProject project;
  project.width = 64;
  project.height = 64;
  HostProcess host;
  // This host never gets a client, so its report gives the plug-in serving loop's idle cost over
  // the same span.
  if (StartHost(&host, project, folder + "zvbench-idle.avi")) {
    HANDLE clientRole = StartRole(arguments);
    if (clientRole && WaitForFlag(&client->ready, 60000)) {
      Sleep(DWORD(seconds * 1000));
      WaitForFlag(&client->done, DWORD(kClientReplyTimeoutMs * 2));
    }
    EndRole(clientRole, 5000);
  }
  StopHost(&host);
  DeleteFileA(host.path.c_str());
  run.server = host.report;
  run.client = client->report;
  CloseExchangeObjects(&orphaned);
  UnmapViewOfFile(client);
  CloseHandle(clientMapping);
  return run;
}

RoleReport MeasureCodecIdle(int requests, const std::string &folder) {
  RoleReport report;
  HostProject project;
  project.width = 64;
  project.height = 64;
  HostProcess host;
  HIC codec = nullptr;
  BITMAPINFOHEADER input = TokenFormat(project.width, project.height);
  // The compressed frame is a 4-byte token, and the timed calls pass the loop's int32 index as
  // that data.
  input.biSizeImage = 4;
  BITMAPINFOHEADER output = FrameImageFormat(project.width, project.height);
  std::vector<uint8_t> image(output.biSizeImage);
  if (StartHost(&host, project, folder + "zvbench-idle.avi")) {
    codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
    if (codec) ICDecompressBegin(codec, &input, &output);
  }
  // The host is stopped before any ICDecompress, so every timed call meets a codec whose host has
  // gone.
  StopHost(&host);
  DeleteFileA(host.path.c_str());
  if (!codec) return report;
  const double cpuStart = ProcessCpuSeconds(GetCurrentProcess());
  const double wallStart = NowSeconds();
  for (int32_t token = 0; token < requests; ++token) {
    ICDecompress(codec, 0, &input, &token, &output, image.data());
    ++report.frames;
  }
  report.cpuSeconds = ProcessCpuSeconds(GetCurrentProcess()) - cpuStart;
  report.wallSeconds = NowSeconds() - wallStart;
  ICDecompressEnd(codec);
  ICClose(codec);
  return report;
}
