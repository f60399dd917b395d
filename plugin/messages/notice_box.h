#pragma once
// A warning box that does not hold up the run: it shows on a thread of its
// own while the run goes on serving, and goes away at the latest when the run
// ends, so that no thread of the plug-in outlives the run.
#include <windows.h>

#include <string>

#include "warning.h"

struct NoticeBox {
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  std::wstring text;
};

// Shows `warning` in the user's language. Where no thread can be started, the
// box shows on the caller's thread, and this returns once the user closed it.
void StartNotice(NoticeBox *notice, const Warning &warning);

// Closes the box if the user has not, and waits for its thread. Safe when no
// notice was started.
void EndNotice(NoticeBox *notice);
