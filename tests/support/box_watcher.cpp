/*
 * Runs one watcher thread, started by the constructor, that polls for dialogs captioned kCaption.
 * For each new one it records a snapshot taken once the box is visible, then posts OK to it.
 * Snapshots go into boxes_ under lock_; seenSoFar copies them while watching goes on. finish sets
 * stop_, waits for the thread and returns a final copy. Once stop_ is set, the thread polls for
 * 300 ms instead of 50 ms and returns only after a stopped poll finds no box, so a box that opens
 * just before finish is still answered and recorded.
 */
#include "box_watcher.h"

#include "exchange_objects.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

const char kCaption[] = "Zelvanoor";

// Probes whether the exchange's mapping named for kProductWord can still be opened; the handle is
// closed at once, so the probe holds nothing open.
bool MappingOpenable() {
  HANDLE mapping =
      OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ExchangeNamesFor(kProductWord).memory);
  if (mapping) CloseHandle(mapping);
  return mapping != nullptr;
}

// The same probe for the exchange's finish event.
bool FinishEventOpenable() {
  HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, ExchangeNamesFor(kProductWord).finish);
  if (event) CloseHandle(event);
  return event != nullptr;
}

// The box exists a moment before it shows; what the plug-in released before
// showing it is gone by then, and the text is in place.
BoxSeen Read(const FoundBox &found) {
  // Waits up to 250 × 20 ms = 5 s for the box to become visible, stopping early if the window is
  // destroyed.
  for (int i = 0; i < 250 && IsWindow(found.window) && !IsWindowVisible(found.window); ++i)
    Sleep(20);
  // A zero timeout still makes one look, because WaitForMessageBox loops do-while. Its text
  // replaces the first reading only when it found the same window.
  const FoundBox shown = WaitForMessageBox(kCaption, 0);
  BoxSeen seen;
  seen.text = shown.window == found.window ? shown.text : found.text;
  seen.wideText = shown.window == found.window ? shown.wideText : found.wideText;
  seen.codecRegistered = CodecRegistered();
  seen.mappingOpenable = MappingOpenable();
  seen.finishEventOpenable = FinishEventOpenable();
  return seen;
}

}  // namespace

BoxWatcher::BoxWatcher() {
  InitializeCriticalSection(&lock_);
  // Manual reset, so once finish sets it, every later poll of the thread sees it.
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &BoxWatcher::Watch, this, 0, nullptr);
}

BoxWatcher::~BoxWatcher() {
  finish();
  CloseHandle(stop_);
  DeleteCriticalSection(&lock_);
}

// thread_ is cleared after the first call, so the destructor's call after an explicit finish only
// copies boxes_. The wait is bounded by a scaled 30 s.
std::vector<BoxSeen> BoxWatcher::finish() {
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, ScaledWait(30000));
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  EnterCriticalSection(&lock_);
  std::vector<BoxSeen> boxes = boxes_;
  LeaveCriticalSection(&lock_);
  return boxes;
}

std::vector<BoxSeen> BoxWatcher::seenSoFar() {
  EnterCriticalSection(&lock_);
  std::vector<BoxSeen> boxes = boxes_;
  LeaveCriticalSection(&lock_);
  return boxes;
}

DWORD WINAPI BoxWatcher::Watch(LPVOID param) {
  auto *self = static_cast<BoxWatcher *>(param);
  HWND answered = nullptr;
  for (;;) {
    // Sampled before the poll, so the thread exits only after a whole poll made while stopping
    // found nothing.
    const bool stopping = WaitForSingleObject(self->stop_, 0) == WAIT_OBJECT_0;
    const FoundBox box = WaitForMessageBox(kCaption, stopping ? 300 : 50);
    // answered keeps a box that is still closing from being recorded twice; it is only pressed
    // again.
    if (box.window && box.window != answered) {
      const BoxSeen seen = Read(box);
      EnterCriticalSection(&self->lock_);
      self->boxes_.push_back(seen);
      LeaveCriticalSection(&self->lock_);
      answered = box.window;
    }
    if (box.window) {
      PressOk(box.window);
      // Gives the box up to 5 s to go. If it is still there, the next pass posts OK again without
      // recording it.
      for (int i = 0; i < 250 && IsWindow(box.window); ++i) Sleep(20);
    } else if (stopping) {
      return 0;
    }
  }
}
