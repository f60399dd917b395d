#pragma once
// Why a file cannot be created or written, in the system's own error code.
// AVIFile answers a failed open with a code of its own, and the thread's error
// it leaves behind is not always the one that made it fail.
#include <windows.h>

// Opens `path` for writing as the AVI file's open would, creating it if
// needed, and gives the error that refuses it; 0 when nothing does. A file
// that only this made is deleted again, so that the probe leaves the folder
// as it found it.
DWORD WhyNotWritable(const wchar_t *path);
