#pragma once
// One step of a walk along the chunks of a RIFF file (an AVI, a WAV): each
// chunk is a four-character id, a little-endian 32-bit size and that many
// bytes of payload, padded to an even size; a LIST chunk's payload begins with
// its type and holds chunks of its own. The writer reads the headers of the
// file it has just written, the pipe a whole reference AVI; both walk with
// this, each deciding what to do with a chunk that claims more than its
// container holds.
#include <cstddef>
#include <cstdint>

// Where a walk reads: `read` copies `bytes` at `offset` into `out`, false when
// they are not all there or cannot be read.
struct RiffSource {
  void *context = nullptr;
  bool (*read)(void *context, int64_t offset, void *out, size_t bytes) = nullptr;
};

// Bytes held in memory as a source: context points to a RiffBytes.
struct RiffBytes {
  const uint8_t *data = nullptr;
  size_t size = 0;
};
RiffSource RiffSourceOf(const RiffBytes *bytes);

struct RiffChunk {
  uint32_t id = 0;
  int64_t payload = 0;    // offset of the payload in the source
  uint32_t declared = 0;  // the payload's size as the chunk's header says
  int64_t size = 0;       // the part of it inside the container: declared, or less
  int64_t next = 0;       // where the next chunk of the container begins
  bool overruns = false;  // it claims more than its container holds
};

// The chunk whose header lies at `at` in a container that ends at `end`.
// False when no whole header lies there or it cannot be read. A chunk that
// claims more than the container holds comes cut to it, marked `overruns`,
// and is the container's last.
bool ReadRiffChunk(const RiffSource &source, int64_t at, int64_t end, RiffChunk *chunk);

// True when the chunk is a list of `type`: a LIST chunk, or the RIFF chunk
// that holds the whole file, whose payload begins with that type.
bool IsRiffList(const RiffSource &source, const RiffChunk &chunk, uint32_t type);

// The chunks of a list lie after its type, up to the end of its payload.
inline int64_t RiffListBegin(const RiffChunk &list) {
  return list.payload + 4;
}
inline int64_t RiffListEnd(const RiffChunk &list) {
  return list.payload + list.size;
}
