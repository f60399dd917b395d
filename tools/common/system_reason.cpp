/*
 * Turns a Windows error code into text for messages, and appends the numeric code in every case.
 */
#include "system_reason.h"

#include "console_text.h"

std::string SystemReason(DWORD error) {
  wchar_t *text = nullptr;
  // Language 0: the user's language, as Windows chooses it.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring words = length && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  // FormatMessage ends its text with a line break. It is trimmed here with any trailing blanks, so
  // the code follows on the same line.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.pop_back();
  const std::string code = "(error " + std::to_string(error) + ")";
  return words.empty() ? code : Narrow(words) + " " + code;
}

std::string CannotWrite(const std::string &path, DWORD error) {
  return "cannot write " + path + ": " + SystemReason(error);
}
