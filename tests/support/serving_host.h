#pragma once
// The reference host (zvhost.exe) serving the demo project, or test frames
// whose first bytes never spell their own number, in a process of its own, as
// the tests and the benchmark start it: made ready through a named event,
// ended through another or by itself after --serve-seconds.
#include <windows.h>

#include <memory>
#include <string>

#include "test_frames.h"
#include "test_support.h"

// What zvhost is asked to serve, and how its run ends.
struct HostProject {
  std::string avi;  // where the reference AVI goes
  int width = 64;
  int height = 48;
  int frames = 60;
  bool audio = false;
  int testFrames = 0;  // 0: the demo project's frames; else those of this test project
  // Passed to zvhost as they are, e.g. "--slow-fetch-ms 2500".
  std::string extraArguments;
  // Without a stop event the host's abort callback costs nothing, as a
  // benchmark wants; the run must then end by itself (--serve-seconds).
  bool stopEvent = true;
  // Where the reference AVI goes instead when its path is in any script;
  // the host's command line then carries it in UTF-16, as Explorer passes it.
  std::wstring aviInAnyScript;
};

// The test project whose frames a host serving `project` renders (with the
// host's default rate, which the frames do not depend on).
TestProject ServedTestProject(const HostProject &project);

class ServingHost {
 public:
  explicit ServingHost(const HostProject &project);
  ~ServingHost();  // ends the run; kills the host if it does not end
  ServingHost(const ServingHost &) = delete;
  ServingHost &operator=(const ServingHost &) = delete;

  const std::string &avi() const { return avi_; }
  // True once the host serves (bounded wait; false if it ended first).
  bool ready() const { return ready_; }
  // Sets the stop event, if there is one, and waits for the end; true when
  // the host ended by itself. exitCode() is valid afterwards.
  bool stop();
  // Ends the host at once, as a crash or the task manager does
  // (TerminateProcess): nothing of the run is torn down, and its codec
  // registration stays behind.
  void kill();
  DWORD exitCode() const { return process_->exitCode(); }
  // The host's process, for a wait on its end.
  HANDLE handle() const { return process_->handle(); }
  // What the host printed so far.
  std::string log() { return process_->output(); }

 private:
  std::string avi_;
  NamedEvent readyEvent_;
  std::unique_ptr<NamedEvent> stopEvent_;
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
  bool stopped_ = false;
};
