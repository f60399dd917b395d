#pragma once
// The file calls of the reference AVI's OpenDML form and the free-space
// figure of the disk it goes to, reached through one table. The plug-in uses
// the platform's own; a test replaces them to fail a write or to set the space.
#include <windows.h>

#include <cstdint>

struct FileCalls {
  // Creates the file, or empties an existing one; INVALID_HANDLE_VALUE and the
  // thread's error on failure.
  HANDLE (*create)(const wchar_t *path);
  // Writes `bytes` at `offset`, all of them or false with the thread's error.
  bool (*writeAt)(HANDLE file, int64_t offset, const void *data, uint32_t bytes);
  // False when closing reports a failed write.
  bool (*close)(HANDLE file);
  // The bytes this user may still write on the volume that holds `path`'s
  // folder; false when it cannot be told.
  bool (*freeBytes)(const wchar_t *path, int64_t *bytes);
  // The size of the file at `path`, which creating the new file gives back;
  // 0 where there is none.
  int64_t (*existingBytes)(const wchar_t *path);
};

extern FileCalls fileCalls;

FileCalls PlatformFileCalls();
