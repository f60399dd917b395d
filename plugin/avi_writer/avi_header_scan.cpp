#include "avi_header_scan.h"

#include "fourcc.h"
#include "little_endian.h"
#include "riff_chunks.h"

namespace {

// AVISTREAMHEADER: fccType at 0, dwLength at 32.
constexpr int64_t kLengthInStrh = 32;

int64_t FindInStreamList(const RiffSource &source, const RiffChunk &list) {
  RiffChunk chunk;
  for (int64_t at = RiffListBegin(list); ReadRiffChunk(source, at, RiffListEnd(list), &chunk);
       at = chunk.next) {
    uint8_t type[4];
    if (chunk.id == kFourCCStrh && chunk.size >= kLengthInStrh + 4 &&
        source.read(source.context, chunk.payload, type, 4) && ReadLe32(type) == kFourCCAuds)
      return chunk.payload + kLengthInStrh;
  }
  return -1;
}

int64_t FindInHeaderList(const RiffSource &source, const RiffChunk &list) {
  RiffChunk chunk;
  for (int64_t at = RiffListBegin(list); ReadRiffChunk(source, at, RiffListEnd(list), &chunk);
       at = chunk.next) {
    if (!IsRiffList(source, chunk, kFourCCStrl)) continue;
    const int64_t found = FindInStreamList(source, chunk);
    if (found >= 0) return found;
  }
  return -1;
}

}  // namespace

int64_t FindAudioLengthField(const uint8_t *head, size_t size) {
  // Chunks that claim more than the head holds are cut to it: the file goes
  // on past the head, and a header that lies whole inside it is found.
  const RiffBytes bytes{head, size};
  const RiffSource source = RiffSourceOf(&bytes);
  RiffChunk riff;
  if (!ReadRiffChunk(source, 0, int64_t(size), &riff) || riff.id != kFourCCRiff ||
      !IsRiffList(source, riff, kFourCCAvi))
    return -1;
  RiffChunk chunk;
  for (int64_t at = RiffListBegin(riff); ReadRiffChunk(source, at, RiffListEnd(riff), &chunk);
       at = chunk.next) {
    // The headers come once, in the first 'hdrl' list.
    if (IsRiffList(source, chunk, kFourCCHdrl)) return FindInHeaderList(source, chunk);
  }
  return -1;
}
