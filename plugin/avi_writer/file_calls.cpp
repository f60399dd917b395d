/*
 * Fills the FileCalls table with the platform's calls: creating a file, writing at an offset,
 * closing, and asking for free space and an existing file's size. The global fileCalls starts out
 * as this table.
 */
#include "file_calls.h"

#include <string>

namespace {

HANDLE Create(const wchar_t *path) {
  // Readers may look while it is written; nobody else writes it.
  return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Seeks to the absolute offset before each write. A write that returns fewer bytes than asked sets
// ERROR_DISK_FULL, so the caller's GetLastError names a cause.
bool WriteAt(HANDLE file, int64_t offset, const void *data, uint32_t bytes) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return false;
  DWORD written = 0;
  if (!WriteFile(file, data, bytes, &written, nullptr)) return false;
  if (written == bytes) return true;
  SetLastError(ERROR_DISK_FULL);
  return false;
}

bool Close(HANDLE file) {
  return CloseHandle(file) != 0;
}

// Keeps the trailing separator, so C:\a\b.avi gives C:\a\; with no separator, the current folder
// is asked.
std::wstring FolderOf(const wchar_t *path) {
  const std::wstring whole(path);
  const size_t slash = whole.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".\\";
  return whole.substr(0, slash + 1);
}

bool FreeBytes(const wchar_t *path, int64_t *bytes) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(FolderOf(path).c_str(), &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(available.QuadPart);
  return true;
}

int64_t ExistingBytes(const wchar_t *path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing file or a directory counts as no bytes replaced.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return int64_t(uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

}  // namespace

FileCalls PlatformFileCalls() {
  FileCalls calls;
  calls.create = Create;
  calls.writeAt = WriteAt;
  calls.close = Close;
  calls.freeBytes = FreeBytes;
  calls.existingBytes = ExistingBytes;
  return calls;
}

FileCalls fileCalls = PlatformFileCalls();
