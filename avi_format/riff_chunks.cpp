/*
 * Reads RIFF chunk headers through a RiffSource, which is either a caller's read callback or
 * ReadFromMemory over a RiffBytes span. ReadRiffChunk cuts each chunk to its container and gives
 * the next offset, and IsRiffList checks a list's type word, so a walker steps by next until the
 * container's end.
 */
#include "riff_chunks.h"

#include <cstring>

#include "fourcc.h"
#include "little_endian.h"

namespace {

bool ReadFromMemory(void *context, int64_t offset, void *out, size_t bytes) {
  const RiffBytes &memory = *static_cast<const RiffBytes *>(context);
  // Compares against the room left rather than offset + bytes, so the check cannot wrap. A read at
  // offset == size passes only for zero bytes.
  if (offset < 0 || uint64_t(offset) > memory.size || memory.size - size_t(offset) < bytes)
    return false;
  std::memcpy(out, memory.data + offset, bytes);
  return true;
}

}  // namespace

RiffSource RiffSourceOf(const RiffBytes *bytes) {
  RiffSource source;
  source.context = const_cast<RiffBytes *>(bytes);
  source.read = ReadFromMemory;
  return source;
}

bool ReadRiffChunk(const RiffSource &source, int64_t at, int64_t end, RiffChunk *chunk) {
  uint8_t header[8];
  if (at < 0 || at > end || end - at < 8 || !source.read(source.context, at, header, 8))
    return false;
  chunk->id = ReadLe32(header);
  chunk->declared = ReadLe32(header + 4);
  chunk->payload = at + 8;
  const int64_t room = end - chunk->payload;
  // Example: a header at 100 in a container ending at 150 leaves room 42. A declared 50 overruns,
  // so size becomes 42 and next becomes 150, which ends the walk.
  chunk->overruns = int64_t(chunk->declared) > room;
  chunk->size = chunk->overruns ? room : int64_t(chunk->declared);
  // A payload of odd size is followed by a pad byte, which a chunk that
  // fills its container exactly may lack.
  chunk->next = chunk->overruns ? end : chunk->payload + chunk->size + (chunk->size & 1);
  return true;
}

bool IsRiffList(const RiffSource &source, const RiffChunk &chunk, uint32_t type) {
  uint8_t bytes[4];
  return (chunk.id == kFourCCList || chunk.id == kFourCCRiff) && chunk.size >= 4 &&
         source.read(source.context, chunk.payload, bytes, 4) && ReadLe32(bytes) == type;
}
