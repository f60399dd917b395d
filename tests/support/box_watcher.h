#pragma once
// Answers the plug-in's message boxes from a thread of its own while the code
// under test runs on another: every box captioned "Zelvanoor" is read, what of
// an output run still existed while it showed is noted, and it is closed with
// OK, so that an unexpected box fails a test instead of hanging it.
#include <windows.h>

#include <string>
#include <vector>

struct BoxSeen {
  std::string text;       // as the box shows it, in the ANSI code page (932 here)
  std::wstring wideText;  // as the box shows it, whatever the code page
  bool codecRegistered = false;
  bool mappingOpenable = false;
  bool finishEventOpenable = false;
};

class BoxWatcher {
 public:
  BoxWatcher();
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher &) = delete;
  BoxWatcher &operator=(const BoxWatcher &) = delete;
  // Stops watching after a last look (call once the code under test returned)
  // and gives every box seen, in order.
  std::vector<BoxSeen> finish();
  // The boxes seen so far, while watching goes on.
  std::vector<BoxSeen> seenSoFar();

 private:
  static DWORD WINAPI Watch(LPVOID self);
  HANDLE thread_ = nullptr;
  HANDLE stop_ = nullptr;
  CRITICAL_SECTION lock_;
  std::vector<BoxSeen> boxes_;
};
