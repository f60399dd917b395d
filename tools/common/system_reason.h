#pragma once
// Windows' own words for a system error code, in the user's language, so that
// a tool that cannot write a file says why as Windows would.
#include <windows.h>

#include <string>

// FormatMessage's text for `error` in UTF-8, without its line break, and the
// code: "Access is denied. (error 5)". Only the code where Windows has no text.
std::string SystemReason(DWORD error);

// "cannot write PATH: " and the reason.
std::string CannotWrite(const std::string &path, DWORD error);
