#pragma once
// The one box of a reference AVI that could not be written, whichever form.
#include <string>

#include "avifile_calls.h"
#include "warning.h"

inline void ShowAviFailure(const std::wstring &path, AviReason reason, HRESULT result,
                           DWORD systemError) {
  Warning warning;
  warning.cause = Cause::kAviFailed;
  warning.file = path;
  warning.aviReason = reason;
  warning.result = result;
  warning.systemError = systemError;
  aviFileCalls.showWarning(warning);
}
