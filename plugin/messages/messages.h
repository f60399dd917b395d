#pragma once
// What the user sees when an output run fails: Unicode warning boxes with the
// product name as caption, in the user's interface language.
#include <windows.h>

#include <string>

#include "exchange_objects.h"
#include "warning.h"

// The name the host lists the plug-in under: the product word that names the
// exchange's objects. The boxes carry it as their caption.
constexpr const char *kDisplayName = kProductWord;
constexpr wchar_t kBoxCaption[] = L"Zelvanoor";

// The platform calls behind the boxes. The plug-in uses the platform's own; a
// test puts in another interface language to see a real box in it.
struct WarningCalls {
  LANGID(WINAPI *uiLanguage)();
  int(WINAPI *messageBox)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
};

extern WarningCalls warningCalls;

WarningCalls PlatformWarningCalls();

// The text of `warning` as this user reads it: in the interface's language,
// with the system's own words for its error codes.
std::wstring UserWarningText(const Warning &warning);

// A modal warning box with no owner window; its result is of no interest.
void ShowWarning(const Warning &warning);

// The system's words for a failed call's result, or, where it has none, for
// the error the call left; empty when it has words for neither.
std::wstring SystemReason(HRESULT result, DWORD systemError);

// A path or name in the ANSI code page (as the host and the module's own
// file name give them) in UTF-16, converted the one time.
std::wstring FromAnsiCodePage(const char *text);
