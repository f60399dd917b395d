#pragma once
// Buffered writing at a place in a file: many small chunks become few large
// writes. The OpenDML writer keeps two, one for the audio it appends and one
// for the token chunks it places into the room kept for them.
#include <windows.h>

#include <cstdint>
#include <vector>

struct FileCursor {
  HANDLE file = INVALID_HANDLE_VALUE;
  int64_t at = 0;  // where `pending` goes
  std::vector<uint8_t> pending;
};

inline int64_t CursorEnd(const FileCursor &cursor) {
  return cursor.at + int64_t(cursor.pending.size());
}

// Writes what is pending. False, with the thread's error, when a write fails.
bool CursorFlush(FileCursor *cursor);

// The next bytes go to `offset`.
bool CursorMoveTo(FileCursor *cursor, int64_t offset);

bool CursorAppend(FileCursor *cursor, const void *data, int64_t bytes);
bool CursorAppendZeros(FileCursor *cursor, int64_t bytes);
