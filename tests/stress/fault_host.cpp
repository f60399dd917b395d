/*
 * Starts zvhost.exe as a child process that serves test frames, waits until it signals ready or
 * exits, and later ends it through a stop event, killing it if it does not end in time. Both
 * stop() and kill() mark the host stopped, so the destructor only calls stop() when neither was
 * used.
 */
#include "fault_host.h"

#include <cstdio>

#include "time_scale.h"

ServingHost::ServingHost(const std::string &output, int width, int height, int frames,
                         const std::string &extraArguments)
    : output_(output), readyEvent_("zvhost-ready"), stopEvent_("zvhost-stop") {
  char shape[96];
  std::snprintf(shape, sizeof shape,
                " --width %d --height %d --frames %d --no-audio --test-frames %d", width, height,
                frames, int(kServedProjectId));
  const std::string command = ProgramCommand("zvhost.exe") + " --output \"" + output + "\"" +
                              shape + " --ready-event " + readyEvent_.name() + " --stop-event " +
                              stopEvent_.name() + " " + extraArguments;
  process_ = std::make_unique<ChildProcess>(command, true);
  if (!process_->started()) return;
  HANDLE waits[] = {readyEvent_.handle(), process_->handle()};
  // Waiting on the process handle as well means a host that dies at start returns early with ready
  // false, instead of holding the test for the whole wait.
  ready_ = WaitForMultipleObjects(2, waits, FALSE, ScaledWait(60000)) == WAIT_OBJECT_0;
}

ServingHost::~ServingHost() {
  if (!stopped_) stop();
}

bool ServingHost::stop() {
  stopped_ = true;
  // If the launch failed there is nothing to signal, and false reports that the host did not end
  // by itself.
  if (!process_->started()) return false;
  stopEvent_.set();
  // A slow host finishes the frame it is rendering before it looks again.
  if (process_->wait(ScaledWait(30000))) return true;
  process_->kill();
  return false;
}

void ServingHost::kill() {
  stopped_ = true;
  process_->kill();
}
