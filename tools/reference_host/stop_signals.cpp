/*
 * Merges two stop sources into StopRequested: a flag that the console handler sets on Ctrl-C,
 * Ctrl-Break or close, and an optional named event that is polled without waiting.
 */
#include "stop_signals.h"

#include <windows.h>

#include "console_text.h"

namespace {

volatile LONG consoleStop;
HANDLE stopEvent;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // Other console events go on to the next handler.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  InterlockedExchange(&consoleStop, 1);
  return TRUE;
}

}  // namespace

void CatchConsoleStop() {
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

bool WatchStopEvent(const std::string &name) {
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, Widen(name).c_str());
  return stopEvent != nullptr;
}

bool StopRequested() {
  return consoleStop || (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0);
}
