/*
 * Reads from any offset of a file through a 64 KiB buffer. ReadAt serves a read from the buffer
 * when the whole range lies inside it, refills the buffer at the requested offset otherwise, and
 * sends reads of 64 KiB or more straight to the file. Every read names its offset in an
 * OVERLAPPED, so no file pointer is kept between calls.
 */
#include "file_reader.h"

#include <cstring>

#include "console_text.h"

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

bool ReadDirect(HANDLE file, int64_t offset, uint8_t *out, size_t bytes) {
  while (bytes > 0) {
    OVERLAPPED at = {};
    at.Offset = DWORD(uint64_t(offset));
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    // ReadFile takes a DWORD, so large reads go in pieces of 1 GiB. A zero-byte read means the
    // file ended early.
    const DWORD piece = bytes < (1u << 30) ? DWORD(bytes) : (1u << 30);
    DWORD read = 0;
    if (!ReadFile(file, out, piece, &read, &at) || read == 0) return false;
    offset += read;
    out += read;
    bytes -= read;
  }
  return true;
}

}  // namespace

bool OpenFileReader(const std::string &path, FileReader *reader) {
  reader->file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (reader->file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(reader->file, &size)) {
    CloseFileReader(reader);
    return false;
  }
  reader->size = size.QuadPart;
  reader->buffer.resize(kBufferBytes);
  reader->bufferBytes = 0;
  return true;
}

void CloseFileReader(FileReader *reader) {
  if (reader->file != INVALID_HANDLE_VALUE) CloseHandle(reader->file);
  *reader = FileReader();
}

bool ReadAt(FileReader *reader, int64_t offset, void *out, size_t bytes) {
  // Compares bytes with what remains past offset instead of adding offset and bytes, so no sum can
  // overflow.
  if (offset < 0 || offset > reader->size || int64_t(bytes) > reader->size - offset) return false;
  uint8_t *target = static_cast<uint8_t *>(out);
  if (bytes >= kBufferBytes) return ReadDirect(reader->file, offset, target, bytes);
  const bool buffered =
      offset >= reader->bufferStart &&
      offset + int64_t(bytes) <= reader->bufferStart + int64_t(reader->bufferBytes);
  if (!buffered) {
    const int64_t left = reader->size - offset;
    const size_t fill = left < int64_t(kBufferBytes) ? size_t(left) : kBufferBytes;
    // Zeroed first, so a failed refill leaves no stale range that counts as buffered.
    reader->bufferBytes = 0;
    if (!ReadDirect(reader->file, offset, reader->buffer.data(), fill)) return false;
    reader->bufferStart = offset;
    reader->bufferBytes = fill;
  }
  std::memcpy(target, reader->buffer.data() + (offset - reader->bufferStart), bytes);
  return true;
}
