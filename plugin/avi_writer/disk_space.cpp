/*
 * Compares the bytes a file will need with the room its volume offers, before anything is written.
 */
#include "disk_space.h"

#include "file_calls.h"

bool RoomOnDisk(const std::wstring &path, int64_t bytes, Warning *warning) {
  int64_t free = 0;
  if (!fileCalls.freeBytes(path.c_str(), &free)) return true;
  const int64_t replaced = fileCalls.existingBytes(path.c_str());
  // Adds the replaced file's size, capped at INT64_MAX so the sum cannot overflow.
  const int64_t room = free > INT64_MAX - replaced ? INT64_MAX : free + replaced;
  if (bytes <= room) return true;
  warning->cause = Cause::kNoRoomOnDisk;
  warning->file = path;
  warning->bytesNeeded = bytes;
  warning->bytesFree = room;
  return false;
}
