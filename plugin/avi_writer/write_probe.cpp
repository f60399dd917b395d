/*
 * Opens the path as a writer would, with OPEN_ALWAYS, to get the system's own error code, and
 * deletes any file that only this probe created.
 */
#include "write_probe.h"

DWORD WhyNotWritable(const wchar_t *path) {
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  if (file == INVALID_HANDLE_VALUE) return error ? error : ERROR_OPEN_FAILED;
  CloseHandle(file);
  // ERROR_ALREADY_EXISTS after a successful open means the file was already there, so it is kept.
  if (error != ERROR_ALREADY_EXISTS) DeleteFileW(path);
  return 0;
}
