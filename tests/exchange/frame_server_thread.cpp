/*
 * Runs a serving loop on a thread of its own that answers each exchange request with a test frame.
 * The host callback takes no context, so the constructor fills file-scope state (project, null
 * frame, a pointer to this instance's counter, a frame-sized buffer) before starting the thread; a
 * second live instance would overwrite it. The destructor sets stop_, which the loop checks only
 * between served requests.
 */
#include "frame_server_thread.h"

#include <vector>

namespace {

// The host callback has no context argument, so the one serving thread of a
// test keeps its frame here.
TestProject servedProject;
int32_t servedNullFrame;
volatile LONG *fetchCount;
std::vector<uint8_t> servedImage;

void *__cdecl FetchTestFrame(int32_t frame) {
  // Counted before the null check, so the null frame counts as fetched too.
  InterlockedIncrement(fetchCount);
  if (frame == servedNullFrame) return nullptr;
  RenderTestFrame(servedProject, frame, servedImage.data());
  return servedImage.data();
}

}  // namespace

FrameServerThread::FrameServerThread(ExchangeServer &server, const TestProject &project,
                                     int32_t nullFrame)
    : server_(server) {
  servedProject = project;
  servedNullFrame = nullFrame;
  fetchCount = &fetched_;
  servedImage.assign(size_t(TestFrameBytes(project)), 0);
  thread_ = CreateThread(nullptr, 0, &FrameServerThread::Loop, this, 0, nullptr);
}

FrameServerThread::~FrameServerThread() {
  InterlockedExchange(&stop_, 1);
  if (thread_) {
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
  }
}

DWORD WINAPI FrameServerThread::Loop(LPVOID self) {
  auto *thread = static_cast<FrameServerThread *>(self);
  while (!thread->stop_) ServeFrameRequest(thread->server_, &FetchTestFrame);
  return 0;
}
