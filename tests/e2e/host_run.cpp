/*
 * Starts the reference host as a child process with a command line built from the options, and
 * gives it two manual-reset events named uniquely for this process. The constructor waits up to 60
 * s for the host to signal ready. stop() sets the stop event and kills the host if it has not
 * ended within 30 s. RunProgram runs one command and collects its output and exit code.
 */
#include "host_run.h"

#include <cstdio>
#include <cstring>

namespace {

// The process id and a shared atomic counter keep names distinct across runs and test processes,
// e.g. "zvtest-ready-1234-1", then "zvtest-stop-1234-2".
std::string UniqueEventName(const char *role) {
  static LONG counter;
  char name[64];
  std::snprintf(name, sizeof name, "zvtest-%s-%lu-%ld", role, GetCurrentProcessId(),
                InterlockedIncrement(&counter));
  return name;
}

}  // namespace

TestProject ServedTestProject(const HostOptions &options) {
  TestProject project;
  project.id = options.testFrames;
  project.width = options.width;
  project.height = options.height;
  project.frameCount = options.frames;
  // 30000/1001 gives about 29.97 frames per second.
  project.rate = 30000;
  project.scale = 1001;
  return project;
}

HostRun::HostRun(const HostOptions &options) {
  // Made here first, so the host finds them whether it opens or creates them.
  const std::string readyName = UniqueEventName("ready");
  const std::string stopName = UniqueEventName("stop");
  readyEvent_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, stopName.c_str());
  const std::string folder = ProgramFolder();
  char size[128];
  std::snprintf(size, sizeof size, " --width %d --height %d --frames %d", options.width,
                options.height, options.frames);
  // Zero means the demo project, so the flag is left out.
  if (options.testFrames)
    std::snprintf(size + std::strlen(size), sizeof size - std::strlen(size), " --test-frames %d",
                  options.testFrames);
  const std::string command = "\"" + folder + "\\zvhost.exe\" --plugin \"" + folder +
                              "\\zelvanoor.zvo\" --output \"" + options.output + "\"" + size +
                              (options.audio ? "" : " --no-audio") + " --ready-event " + readyName +
                              " --stop-event " + stopName;
  host_ = std::make_unique<ChildProcess>(command, true);
  if (!host_->started() || !readyEvent_) return;
  HANDLE waits[] = {readyEvent_, host_->handle()};
  // Waiting on the process handle too ends the wait as soon as the host exits, leaving ready_
  // false instead of waiting the full 60 s.
  ready_ = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
}

HostRun::~HostRun() {
  if (!stopped_) stop();
  host_.reset();
  if (readyEvent_) CloseHandle(readyEvent_);
  if (stopEvent_) CloseHandle(stopEvent_);
}

bool HostRun::stop() {
  stopped_ = true;
  // stopped_ is set first so the destructor never stops the host a second time.
  if (!host_->started()) return false;
  if (stopEvent_) SetEvent(stopEvent_);
  if (host_->wait(30000)) return true;
  host_->kill();
  return false;
}

void HostRun::kill() {
  stopped_ = true;
  if (host_) host_->kill();
}

bool RunProgram(const std::string &commandLine, DWORD milliseconds, DWORD *exitCode,
                std::string *output) {
  ChildProcess program(commandLine, true);
  if (!program.started()) return false;
  const bool ended = program.wait(milliseconds);
  *output = program.output();
  *exitCode = program.exitCode();
  return ended;
}
