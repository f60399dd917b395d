/*
 * Keeps UTF-8 paths over the Win32 file calls and turns every failure into CannotWrite's message.
 * A file is created with share mode 0, written in pieces and closed. FolderTakesFiles tests a
 * folder with a throwaway file.
 */
#include "output_file.h"

#include "console_text.h"
#include "system_reason.h"

bool CreateOutputFile(const std::string &path, OutputFile *file, std::string *error) {
  file->path = path;
  file->handle = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file->open()) return true;
  *error = CannotWrite(path, GetLastError());
  return false;
}

bool WriteOutputFile(OutputFile *file, const void *bytes, size_t count, std::string *error) {
  const auto *at = static_cast<const char *>(bytes);
  while (count > 0) {
    // WriteFile takes a DWORD count, so a bigger buffer goes out in pieces of at most 1 GiB. A
    // short write just continues with the rest.
    const DWORD part = count > 0x40000000u ? 0x40000000u : DWORD(count);
    DWORD written = 0;
    // A write that succeeds with zero bytes would loop forever, so it counts as a failure.
    if (!WriteFile(file->handle, at, part, &written, nullptr) || written == 0) {
      *error = CannotWrite(file->path, GetLastError());
      return false;
    }
    at += written;
    count -= written;
  }
  return true;
}

bool CloseOutputFile(OutputFile *file, std::string *error) {
  if (!file->open()) return true;
  const bool closed = CloseHandle(file->handle) != 0;
  // The reason is read at once, before any other call can change the last error.
  const DWORD reason = GetLastError();
  file->handle = INVALID_HANDLE_VALUE;
  if (!closed) *error = CannotWrite(file->path, reason);
  return closed;
}

bool FolderTakesFiles(const std::string &folder, std::string *error) {
  const std::string probe = folder + "\\zelvanoor-write-test.tmp";
  const HANDLE file = CreateFileW(Widen(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return true;
  }
  const DWORD reason = GetLastError();
  // A probe left by a run that was killed is no reason to refuse.
  if (reason == ERROR_FILE_EXISTS) return true;
  *error = CannotWrite(folder, reason);
  return false;
}
