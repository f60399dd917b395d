#include "raw_exchange.h"

#include <windows.h>

#include <cstdio>

#include "clock.h"
#include "demo_project.h"
#include "exchange_objects.h"
#include "frame_copy.h"
#include "frame_image.h"
#include "prepared_frames.h"

namespace {

constexpr int kWarmUpFrames = 20;

PreparedFrames prepared;
Control *serveControl;
bool servedThisTurn;

// A prepared image, with the frame's own index in its first bytes (when its
// first row has room for them), so that a client can tell every frame of a
// long run from every other.
void *__cdecl FetchPrepared(int32_t frame) {
  servedThisTurn = true;
  const LONG renderMs = serveControl->renderMs;
  if (renderMs > 0) Sleep(DWORD(renderMs));
  auto *image = const_cast<uint8_t *>(prepared.image(frame));
  if (prepared.width * 3 >= 4) WriteFrameToken(image, frame);
  return image;
}

int32_t NextToken(ServingProcess *server) {
  switch (server->order) {
    case kRandom:
      server->seed = server->seed * 1103515245u + 12345u;
      return int32_t((server->seed >> 8) % uint32_t(server->frames));
    case kInOrder:
      return server->next++ % server->frames;
    case kCycle:
      break;
  }
  return server->next++ % kCycleFrames;
}

void AddCalls(CallCounts *sum, const CallCounts &add) {
  for (int kind = 0; kind < kCallKinds; ++kind) sum->calls[kind] += add.calls[kind];
}

// One request and the client's work after it; counts the request into
// `report` and watches memory from `watchFrom` on.
double TimedRequest(ServingProcess *server, int32_t token, int watchFrom, bool counted) {
  const CallCounts before = CurrentCallCounts();
  const double start = NowSeconds();
  FrameRequest asked;
  asked.frame = token;
  asked.stream.width = server->width;
  asked.stream.height = server->height;
  const FrameReply reply = RequestFrameCopy(server->objects, asked, server->output.data());
  const CallCounts request = Difference(CurrentCallCounts(), before);
  const double requested = NowSeconds();
  if (server->workMs) Sleep(server->workMs);
  const double seconds = NowSeconds() - start;
  if (counted && server->workMs) {
    server->requestTimes.push_back(requested - start);
    server->workTimes.push_back(seconds - (requested - start));
  }
  // The index bytes at the start of the image name the frame that came.
  if (reply != kFrameDelivered ||
      (server->width * 3 >= 4 && ReadFrameToken(server->output.data()) != token))
    server->ok = false;
  if (!counted) return seconds;
  RoleReport &client = server->client;
  AddCalls(&client.perFrameCalls, request);
  ++client.frames;
  if (watchFrom && client.frames == watchFrom) client.privateBytesEarly = PrivateBytes();
  if (watchFrom && client.frames > watchFrom)
    client.allocationsInWatch += request.calls[kCallAllocation];
  return seconds;
}

const char *PrefixOf(int variant) {
  static const char *const prefixes[] = {"Zelvanoor", "ZvBenchPlain", "ZvBenchWithoutSpare"};
  return prefixes[variant];
}

const char *ControlOf(int variant) {
  static const char *const names[] = {kControlName, "ZvBenchPlainControl",
                                      "ZvBenchWithoutSpareControl"};
  return names[variant];
}

}  // namespace

int RunServeRole(int32_t width, int32_t height, int32_t frames, int variant) {
  Control *control = OpenControl(ControlOf(variant));
  if (!control || variant < kServerShared || variant > kServerSharedWithoutSpare) return 1;
  serveControl = control;
  prepared = PrepareFrames(width, height, kCycleFrames);
  // The roles number their requests through the guard, as the plug-in and the
  // codec do; a run made without it leaves the client the plain handshake.
  ExchangeServer objects;
  const ExchangeGuarding guarding =
      variant == kServerPlain ? ExchangeGuarding::kPlainOnly : ExchangeGuarding::kGuarded;
  RunShape shape;
  shape.width = width;
  shape.height = height;
  shape.frameCount = frames;
  shape.rate = 30;
  shape.scale = 1;
  if (CreateExchangeObjects(&objects, shape, guarding, PrefixOf(variant)) != ExchangeSetup::kReady)
    return 1;
  if (variant == kServerSharedWithoutSpare) {
    // Before any client has looked: it finds a run without the slot.
    objects.spare.offset = 0;
    kernel::Store(&objects.guard->spareOffset, 0);
  }
  RoleReport &report = control->report;
  const double cpuStart = ProcessCpuSeconds(GetCurrentProcess());
  const double wallStart = NowSeconds();
  control->ready = 1;
  // The serving loop of the output run, with the host's abort test reduced to
  // a flag read, so that the loop's kernel calls are the exchange's own.
  while (!control->stop) {
    servedThisTurn = false;
    const CallCounts before = CurrentCallCounts();
    ServeFrameRequest(objects, FetchPrepared);
    const CallCounts turn = Difference(CurrentCallCounts(), before);
    // A turn that only waited in vain is idle; one that rendered nothing but
    // took a client's release still did the exchange's work.
    if (!servedThisTurn) {
      if (turn.kernelObjectCalls() <= 1)
        ++report.idleTurns;
      else
        AddCalls(&report.perFrameCalls, turn);
      continue;
    }
    AddCalls(&report.perFrameCalls, turn);
    ++report.frames;
    if (report.frames == control->watchFrom) report.privateBytesEarly = PrivateBytes();
    if (control->watchFrom && report.frames > control->watchFrom)
      report.allocationsInWatch += turn.calls[kCallAllocation];
  }
  if (control->watchFrom) report.privateBytesLate = PrivateBytes();
  report.cpuSeconds = ProcessCpuSeconds(GetCurrentProcess()) - cpuStart;
  report.wallSeconds = NowSeconds() - wallStart;
  CloseExchangeObjects(&objects);
  control->done = 1;
  return 0;
}

bool StartExchangeServer(ServingProcess *server, int32_t width, int32_t height, int watchFrom,
                         int variant, int32_t frames) {
  server->variant = variant;
  server->width = width;
  server->height = height;
  server->frames = frames;
  server->control = CreateControl(&server->controlMapping, ControlOf(variant));
  server->control->watchFrom = watchFrom ? watchFrom + kWarmUpFrames : 0;
  char arguments[64];
  std::snprintf(arguments, sizeof arguments, "serve %d %d %d %d", width, height, frames, variant);
  server->process = StartRole(arguments);
  if (!server->process || !WaitForFlag(&server->control->ready, 60000)) return false;
  server->objects = OpenExchangeObjects(PrefixOf(variant));
  if (!server->objects.complete()) return false;
  if (variant != kServerPlain && !UsableGuard(server->objects.guardView)) return false;
  server->output.assign(size_t(FrameImageSize(width, height)), 0);
  for (int i = 0; i < kWarmUpFrames; ++i) TimedRequest(server, NextToken(server), 0, false);
  return true;
}

void SetRenderMs(ServingProcess *server, DWORD renderMs) {
  if (server->control) InterlockedExchange(&server->control->renderMs, LONG(renderMs));
}

void ExchangeBatch(ServingProcess *server, int frames, std::vector<double> *samples) {
  const int watchFrom = server->control->watchFrom ? server->control->watchFrom - kWarmUpFrames : 0;
  for (int i = 0; i < frames; ++i)
    samples->push_back(TimedRequest(server, NextToken(server), watchFrom, true));
}

void StopExchangeServer(ServingProcess *server) {
  // The whole of the last image, beyond its index bytes.
  const int32_t last = (server->next - 1) % kCycleFrames;
  if (server->order == kCycle && server->objects.complete() &&
      !IsDemoFrame(server->output.data(), last, server->width, server->height))
    server->ok = false;
  if (server->control && server->control->watchFrom)
    server->client.privateBytesLate = PrivateBytes();
  if (server->control) {
    server->control->stop = 1;
    WaitForFlag(&server->control->done, 5000);
    server->server = server->control->report;
  }
  EndRole(server->process, 5000);
  CloseExchangeObjects(&server->objects);
  if (server->control) UnmapViewOfFile(server->control);
  if (server->controlMapping) CloseHandle(server->controlMapping);
  server->process = nullptr;
  server->control = nullptr;
  server->controlMapping = nullptr;
}
