#include "notice_box.h"

#include "messages.h"

namespace {

DWORD WINAPI ShowNotice(LPVOID param) {
  const NoticeBox *notice = static_cast<const NoticeBox *>(param);
  warningCalls.messageBox(nullptr, notice->text.c_str(), kBoxCaption, MB_ICONWARNING);
  return 0;
}

BOOL CALLBACK PressOk(HWND window, LPARAM) {
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// How often the end of a run looks again for a box that its thread has not
// made yet when the run ends.
constexpr DWORD kCloseRetryMs = 100;

}  // namespace

void StartNotice(NoticeBox *notice, const Warning &warning) {
  notice->text = UserWarningText(warning);
  notice->thread = CreateThread(nullptr, 0, ShowNotice, notice, 0, &notice->threadId);
  if (!notice->thread) ShowNotice(notice);
}

void EndNotice(NoticeBox *notice) {
  if (!notice->thread) return;
  while (WaitForSingleObject(notice->thread, kCloseRetryMs) == WAIT_TIMEOUT)
    EnumThreadWindows(notice->threadId, PressOk, 0);
  CloseHandle(notice->thread);
  notice->thread = nullptr;
  notice->threadId = 0;
}
