#pragma once
// What an AVI 1.0 file can hold. Its sizes and offsets are 32-bit, so the
// writer counts what the file will hold and fails before it would grow past
// the limit (avi_limits.h).
#include <cstdint>

#include "avi_limits.h"

// Room for the headers before the data and for the index's own header.
constexpr int64_t kAviFileOverhead = 65536;

// Bytes one chunk of `payloadBytes` adds to the file: its header, the payload
// padded to an even size, and its index entry.
inline int64_t AviChunkCost(int64_t payloadBytes) {
  return 8 + payloadBytes + (payloadBytes & 1) + 16;
}
