// A second process for the exchange tests: plays the server (creates the
// objects as an output run does and answers with test frames, whose first
// bytes are never their own number) or a client (opens the objects as a codec
// instance does and asks for frames).
//
//   exchange_peer server WIDTH HEIGHT READY_EVENT STOP_EVENT [SLOW_FRAME SLOW_MS]
//   exchange_peer plain-server WIDTH HEIGHT READY_EVENT STOP_EVENT [SLOW_FRAME SLOW_MS]
//   exchange_peer guarded-server WIDTH HEIGHT FRAMES RENDER_MS READY_EVENT STOP_EVENT
//   exchange_peer client WIDTH HEIGHT FRAME[,FRAME...] [ROUNDS [PAUSE_MS]]
//   exchange_peer replies WIDTH HEIGHT FRAME[,FRAME...] [ROUNDS [PAUSE_MS]]
//   exchange_peer demo-client WIDTH HEIGHT FRAME[,FRAME...] [ROUNDS [PAUSE_MS]]
//
// "server" serves with the guard, as the plug-in does, a run of
// kServedFrameCount frames; "plain-server" with the plain handshake only, as
// an earlier build did; "guarded-server" serves a run of FRAMES frames with
// the guard, takes RENDER_MS for every frame and prints "fetched K" for every
// frame it renders. All serve ServedProject(WIDTH, HEIGHT).
//
// "client" and "replies" check test frames of ServedProject(WIDTH, HEIGHT);
// "demo-client" checks the demo project's frames, which the reference host
// serves.
//
// A FRAME may be a range FIRST-LAST (also downwards); PAUSE_MS is the
// client's own work after each frame. The client prints one line per request,
// as soon as it has the answer: "frame K: CONTENT", where CONTENT is what the
// buffer holds (exact, unchanged, black, wrong-N). As "replies" it prints
// "frame K: RESULT CONTENT at TICK after MS ms" instead: RESULT is what
// RequestFrame returned (delivered, refused, unanswered, run-ended, host-gone,
// cap-reached), TICK the system's GetTickCount when the answer came and MS how
// long the request took. It exits with 0 when every frame came back exact, 1
// when one did not, 3 when no run holds the objects.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo_project.h"
#include "exchange_objects.h"
#include "frame_copy.h"
#include "scoped_exchange.h"

namespace {

TestProject serverProject;
int32_t slowFrame = -1;
DWORD slowMs;
std::vector<uint8_t> serverImage;

bool logFetches;

void *__cdecl FetchTestFrame(int32_t frame) {
  if (logFetches) {
    std::printf("fetched %d\n", int(frame));
    std::fflush(stdout);
  }
  if (slowMs && (slowFrame < 0 || frame == slowFrame)) Sleep(slowMs);
  RenderTestFrame(serverProject, frame, serverImage.data());
  return serverImage.data();
}

// argv[2..3] the size, then (guarded) the frame count and render time, then
// the two events.
int RunServer(int argc, char **argv, ExchangeGuarding guarding, bool rendering) {
  if (argc < (rendering ? 8 : 6)) return 2;
  const int32_t width = std::atoi(argv[2]);
  const int32_t height = std::atoi(argv[3]);
  int32_t frameCount = kServedFrameCount;
  char **events = argv + 4;
  if (rendering) {
    frameCount = std::atoi(argv[4]);
    slowMs = DWORD(std::atoi(argv[5]));
    logFetches = true;
    events = argv + 6;
  } else if (argc >= 8) {
    slowFrame = std::atoi(argv[6]);
    slowMs = DWORD(std::atoi(argv[7]));
  }
  serverProject = ServedProject(width, height, frameCount);
  serverImage.resize(size_t(TestFrameBytes(serverProject)));
  ScopedServer run(ShapeOf(serverProject), guarding);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, events[0]);
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, events[1]);
  if (!run.ready() || !ready || !stop) return 3;
  SetEvent(ready);
  while (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0)
    ServeFrameRequest(run.server, &FetchTestFrame);
  return 0;
}

std::vector<int32_t> ParseFrames(const char *list) {
  std::vector<int32_t> frames;
  for (const char *p = list; *p;) {
    char *end;
    const int32_t first = int32_t(std::strtol(p, &end, 10));
    int32_t last = first;
    if (*end == '-' && end != p) last = int32_t(std::strtol(end + 1, &end, 10));
    const int32_t step = last < first ? -1 : 1;
    for (int32_t frame = first;; frame += step) {
      frames.push_back(frame);
      if (frame == last) break;
    }
    p = *end == ',' ? end + 1 : end + std::strlen(end);
  }
  return frames;
}

bool AllBytes(const std::vector<uint8_t> &image, uint8_t value) {
  for (uint8_t byte : image)
    if (byte != value) return false;
  return true;
}

constexpr uint8_t kUntouched = 0xA5;

const char *ReplyName(FrameReply reply) {
  switch (reply) {
    case kFrameDelivered:
      return "delivered";
    case kFrameRefused:
      return "refused";
    case kFrameUnanswered:
      return "unanswered";
    case kFrameRunEnded:
      return "run-ended";
    case kFrameHostGone:
      return "host-gone";
    case kFrameCapReached:
      return "cap-reached";
  }
  return "unknown";
}

// Which frame a wrong image is, among the frames near the one asked for.
int32_t FoundNear(const TestProject &project, int32_t frame, const std::vector<uint8_t> &image) {
  const int32_t first = frame > 1000 ? frame - 1000 : 0;
  for (int32_t other = first; other < first + 2000 && other < project.frameCount; ++other)
    if (IsTestFrame(project, other, image.data())) return other;
  return -1;
}

std::string ContentName(const std::vector<uint8_t> &image, int32_t frame,
                        const TestProject &project, bool demoFrames) {
  int32_t shown = -1;
  const bool exact = demoFrames
                         ? IsDemoFrame(image.data(), frame, project.width, project.height, &shown)
                         : frame >= 0 && IsTestFrame(project, frame, image.data());
  if (exact) return "exact";
  if (AllBytes(image, kUntouched)) return "unchanged";
  if (AllBytes(image, 0)) return "black";
  if (!demoFrames) shown = FoundNear(project, frame, image);
  return "wrong-" + std::to_string(shown);
}

int RunClient(int argc, char **argv, bool withReplies, bool demoFrames) {
  if (argc < 5) return 2;
  const int32_t width = std::atoi(argv[2]);
  const int32_t height = std::atoi(argv[3]);
  const std::vector<int32_t> frames = ParseFrames(argv[4]);
  const int rounds = argc >= 6 ? std::atoi(argv[5]) : 1;
  const DWORD pauseMs = argc >= 7 ? DWORD(std::atoi(argv[6])) : 0;
  const TestProject project = ServedProject(width, height);
  ScopedClient objects;
  if (!objects.client.complete()) {
    std::printf("no exchange objects\n");
    return 3;
  }
  std::vector<uint8_t> image(size_t(TestFrameBytes(project)));
  bool allExact = true;
  for (int round = 0; round < rounds; ++round)
    for (int32_t frame : frames) {
      std::memset(image.data(), kUntouched, image.size());
      const DWORD began = GetTickCount();
      const FrameReply reply =
          RequestFrameCopy(objects.client, RequestOf(frame, width, height), image.data());
      const DWORD ended = GetTickCount();
      const std::string content = ContentName(image, frame, project, demoFrames);
      if (withReplies)
        std::printf("frame %d: %s %s at %lu after %lu ms\n", int(frame), ReplyName(reply),
                    content.c_str(), static_cast<unsigned long>(ended),
                    static_cast<unsigned long>(ended - began));
      else
        std::printf("frame %d: %s\n", int(frame), content.c_str());
      std::fflush(stdout);
      if (content != "exact") allExact = false;
      if (pauseMs) Sleep(pauseMs);
    }
  std::fflush(stdout);
  return allExact ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "server") == 0)
    return RunServer(argc, argv, ExchangeGuarding::kGuarded, false);
  if (argc >= 2 && std::strcmp(argv[1], "plain-server") == 0)
    return RunServer(argc, argv, ExchangeGuarding::kPlainOnly, false);
  if (argc >= 2 && std::strcmp(argv[1], "guarded-server") == 0)
    return RunServer(argc, argv, ExchangeGuarding::kGuarded, true);
  if (argc >= 2 && std::strcmp(argv[1], "client") == 0) return RunClient(argc, argv, false, false);
  if (argc >= 2 && std::strcmp(argv[1], "replies") == 0) return RunClient(argc, argv, true, false);
  if (argc >= 2 && std::strcmp(argv[1], "demo-client") == 0)
    return RunClient(argc, argv, false, true);
  std::fprintf(
      stderr,
      "usage: exchange_peer server|plain-server|guarded-server|client|replies|demo-client ...\n");
  return 2;
}
