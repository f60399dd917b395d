#include "avi_length_mend.h"

#include <windows.h>

#include "avi_header_scan.h"

namespace {

// The headers lie at the start of the file: a few hundred bytes, padded to
// 2 KiB by AVIFile.
constexpr DWORD kHeadBytes = 16384;

bool ReadHead(HANDLE file, uint8_t *head, size_t *size) {
  DWORD read = 0;
  if (!ReadFile(file, head, kHeadBytes, &read, nullptr)) return false;
  *size = read;
  return true;
}

// The file has just been closed by AVIFile, and other programs may look at it
// at once (an application waiting for the file, an indexer, a virus scanner).
// Readers are let in while the four bytes change; one that shares no writing
// keeps the file from us only for a while, so the open is tried again until
// kOpenPatienceMs have passed.
constexpr DWORD kOpenPatienceMs = 2000;
constexpr DWORD kOpenRetryMs = 50;

bool SharingConflict(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

HANDLE OpenForMending(const wchar_t *path) {
  const DWORD start = GetTickCount();
  for (;;) {
    const HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || !SharingConflict(GetLastError())) return file;
    if (GetTickCount() - start >= kOpenPatienceMs) return INVALID_HANDLE_VALUE;
    Sleep(kOpenRetryMs);
  }
}

bool WriteWordAt(HANDLE file, int64_t offset, uint32_t value) {
  if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return false;
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                            uint8_t(value >> 24)};
  DWORD written = 0;
  return WriteFile(file, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes;
}

}  // namespace

bool MendAudioLength(const wchar_t *path, uint32_t frames) {
  const HANDLE file = OpenForMending(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint8_t head[kHeadBytes];
  size_t size = 0;
  int64_t offset = -1;
  if (ReadHead(file, head, &size)) offset = FindAudioLengthField(head, size);
  const bool written = offset >= 0 && WriteWordAt(file, offset, frames);
  // Closing may still report a failed write.
  const bool closed = CloseHandle(file) != 0;
  return written && closed;
}
