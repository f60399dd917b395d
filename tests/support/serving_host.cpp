/*
 * Starts zvhost.exe as a child with captured output, building its command line from a HostProject.
 * It then waits until the host sets the ready event or ends. stop sets the stop event, if any, and
 * waits for the end, killing the host on time-out. kill ends it at once. Both mark the run
 * stopped, so the destructor calls stop only when neither ran. ServedTestProject copies the
 * project's shape into a TestProject and takes rate and scale from kDemoProject.
 */
#include "serving_host.h"

#include <cstdio>

#include "demo_project.h"
#include "time_scale.h"

TestProject ServedTestProject(const HostProject &project) {
  TestProject test;
  test.id = project.testFrames;
  test.width = project.width;
  test.height = project.height;
  test.frameCount = project.frames;
  test.rate = kDemoProject.rate;
  test.scale = kDemoProject.scale;
  return test;
}

ServingHost::ServingHost(const HostProject &project)
    : avi_(project.avi), readyEvent_("zvhost-ready") {
  // The literal text is 29 characters plus three ints of at most 11 each, 62 in all, well within
  // 96.
  char shape[96];
  std::snprintf(shape, sizeof shape, " --width %d --height %d --frames %d", project.width,
                project.height, project.frames);
  // A non-empty aviInAnyScript replaces the ANSI path on the command line only; avi_ still holds
  // project.avi.
  const std::wstring avi =
      project.aviInAnyScript.empty() ? WideFromAnsi(project.avi) : project.aviInAnyScript;
  std::string command = std::string(shape) + (project.audio ? "" : " --no-audio") +
                        " --ready-event " + readyEvent_.name();
  if (project.testFrames) command += " --test-frames " + std::to_string(project.testFrames);
  if (project.stopEvent) {
    stopEvent_ = std::make_unique<NamedEvent>("zvhost-stop");
    command += " --stop-event " + stopEvent_->name();
  }
  // Extra arguments go last, verbatim, after a space.
  command += " " + project.extraArguments;
  process_ =
      std::make_unique<ChildProcess>(WideFromAnsi(ProgramCommand("zvhost.exe")) + L" --output \"" +
                                         avi + L"\"" + WideFromAnsi(command),
                                     true);
  // Without a started process or a ready event, ready_ stays false and nothing is awaited.
  if (!process_->started() || !readyEvent_.handle()) return;
  // A large project rendered beforehand (--prerender) takes a while.
  HANDLE waits[] = {readyEvent_.handle(), process_->handle()};
  // If the process ends first, the result is WAIT_OBJECT_0 + 1, so ready_ is false. The bound is a
  // scaled 120 s.
  ready_ = WaitForMultipleObjects(2, waits, FALSE, ScaledWait(120000)) == WAIT_OBJECT_0;
}

ServingHost::~ServingHost() {
  if (!stopped_) stop();
}

bool ServingHost::stop() {
  // Marked first, so the destructor does not stop again even when the process never started.
  stopped_ = true;
  if (!process_->started()) return false;
  // Without a stop event nothing signals the host, so the wait relies on it ending by itself.
  if (stopEvent_) stopEvent_->set();
  // A slow host finishes the frame it is rendering before it looks again.
  if (process_->wait(ScaledWait(30000))) return true;
  process_->kill();
  return false;
}

// Marks the run stopped, so the destructor does not call stop afterwards.
void ServingHost::kill() {
  stopped_ = true;
  process_->kill();
}
