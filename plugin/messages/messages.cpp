/*
 * Turns a Warning into a box's text and shows it. UserWarningText takes the interface language
 * from warningCalls and the system's words for the warning's codes from SystemReason, and
 * WarningText composes them. ShowWarning shows the result through the same table, so a test that
 * replaces warningCalls changes both the language and the box.
 */
#include "messages.h"

#include "warning_texts.h"

namespace {

std::wstring SystemText(DWORD code) {
  wchar_t *buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // length excludes the NUL; no text gives an empty result, which lets SystemReason try the other
  // code.
  std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  // The system ends its texts with a line break, which the box's own lines follow.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  return text;
}

}  // namespace

WarningCalls PlatformWarningCalls() {
  WarningCalls calls;
  calls.uiLanguage = GetUserDefaultUILanguage;
  calls.messageBox = MessageBoxW;
  return calls;
}

WarningCalls warningCalls = PlatformWarningCalls();

std::wstring SystemReason(HRESULT result, DWORD systemError) {
  std::wstring text;
  // A Win32 error wrapped in an HRESULT is looked up by its own code: 0x80070005 gives 5.
  if (FAILED(result))
    text = SystemText(HRESULT_FACILITY(result) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(result))
                                                                 : DWORD(result));
  if (text.empty() && systemError != 0) text = SystemText(systemError);
  return text;
}

std::wstring UserWarningText(const Warning &warning) {
  return WarningText(warning, LanguageOfInterface(warningCalls.uiLanguage()),
                     SystemReason(warning.result, warning.systemError));
}

void ShowWarning(const Warning &warning) {
  warningCalls.messageBox(nullptr, UserWarningText(warning).c_str(), kBoxCaption, MB_ICONWARNING);
}

std::wstring FromAnsiCodePage(const char *text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // n counts the NUL, so 1 means an empty string and 0 a failed conversion.
  if (n <= 1) return std::wstring();
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  wide.resize(size_t(n - 1));  // without the NUL
  return wide;
}
