/*
 * Buffers writes for FileCursor: small appends gather in `pending` until it holds 1 MiB, while
 * larger ones flush it and go straight to the file. `at` is the offset of the first pending byte,
 * so a flush advances it.
 */
#include "file_cursor.h"

#include "file_calls.h"

namespace {

// Pending bytes are written once there are this many; a larger piece of data
// goes to the file directly, in writes of at most kLargestWrite.
constexpr size_t kPendingBytes = 1 << 20;
// 64 MiB per write, within the uint32_t count that writeAt takes.
constexpr int64_t kLargestWrite = int64_t(1) << 26;

bool WriteThrough(FileCursor *cursor, const uint8_t *data, int64_t bytes) {
  while (bytes > 0) {
    const int64_t n = bytes < kLargestWrite ? bytes : kLargestWrite;
    if (!fileCalls.writeAt(cursor->file, cursor->at, data, uint32_t(n))) return false;
    cursor->at += n;
    data += n;
    bytes -= n;
  }
  return true;
}

}  // namespace

bool CursorFlush(FileCursor *cursor) {
  if (cursor->pending.empty()) return true;
  const bool written =
      WriteThrough(cursor, cursor->pending.data(), int64_t(cursor->pending.size()));
  // Pending is dropped even when a write fails, so nothing is kept to retry.
  cursor->pending.clear();
  return written;
}

bool CursorMoveTo(FileCursor *cursor, int64_t offset) {
  // Moving to the current end needs no flush, so back-to-back chunks stay in one buffer.
  if (offset == CursorEnd(*cursor)) return true;
  if (!CursorFlush(cursor)) return false;
  cursor->at = offset;
  return true;
}

bool CursorAppend(FileCursor *cursor, const void *data, int64_t bytes) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  if (bytes >= int64_t(kPendingBytes)) return CursorFlush(cursor) && WriteThrough(cursor, p, bytes);
  cursor->pending.insert(cursor->pending.end(), p, p + bytes);
  // Flushes once the buffer reaches kPendingBytes.
  return cursor->pending.size() < kPendingBytes || CursorFlush(cursor);
}

bool CursorAppendZeros(FileCursor *cursor, int64_t bytes) {
  static const uint8_t zeros[4096] = {};
  while (bytes > 0) {
    const int64_t n = bytes < int64_t(sizeof zeros) ? bytes : int64_t(sizeof zeros);
    if (!CursorAppend(cursor, zeros, n)) return false;
    bytes -= n;
  }
  return true;
}
