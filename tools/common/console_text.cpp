/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and returns the command line as
 * UTF-8 arguments. It also writes UTF-8 text so that it shows correctly both in a console and when
 * output is redirected.
 */
#include "console_text.h"

#include <windows.h>
// CommandLineToArgvW.
#include <shellapi.h>

namespace {

HANDLE HandleOf(FILE *stream) {
  return GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

}  // namespace

std::wstring Widen(const std::string &utf8) {
  // With an explicit length no terminator is converted, and an empty string gives length 0 and an
  // empty result.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length);
  return wide;
}

std::string Narrow(const std::wstring &wide) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &utf8[0], length, nullptr,
                      nullptr);
  return utf8;
}

std::string FromAnsiCodePage(const char *ansi) {
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  // With length -1 the count includes the terminator, so 1 means an empty input and 0 a failed
  // conversion; both give an empty string.
  if (length <= 1) return std::string();
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, &wide[0], length);
  wide.resize(size_t(length - 1));
  return Narrow(wide);
}

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // The first argument is the program itself.
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Narrow(wide[i]));
  if (wide) LocalFree(wide);
  return arguments;
}

bool IsConsole(FILE *stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

void WriteText(FILE *stream, const std::string &utf8) {
  // Flushed first so text written earlier through stdio comes out before this text.
  std::fflush(stream);
  // On a console the text goes out as UTF-16 through WriteConsoleW, whatever the console's code
  // page. Redirected output gets the UTF-8 bytes unchanged.
  if (IsConsole(stream)) {
    const std::wstring wide = Widen(utf8);
    DWORD written = 0;
    WriteConsoleW(HandleOf(stream), wide.data(), DWORD(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}
