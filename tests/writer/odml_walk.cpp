/*
 * Walks an OpenDML AVI held in memory RIFF by RIFF, recording each RIFF's type, offset and size,
 * and takes apart only the first 'AVI ' RIFF: its header list for frame counts, stream headers,
 * formats and super indexes, and its 'idx1'. Super index entries are followed into their 'ix'
 * standard indexes, and every index entry is checked against the chunk header it points to. Walker
 * holds the OdmlWalk being filled; Fault keeps the first problem while the walk goes on. Payloads
 * and OldIndexChunks then work on the finished walk.
 */
#include "odml_walk.h"

#include <windows.h>

#include <cstring>

#include "fourcc.h"
#include "little_endian.h"
#include "riff_chunks.h"

namespace {

// Takes a four-letter literal; the fifth char is its terminator.
constexpr uint32_t Id(const char (&s)[5]) {
  return MakeFourCC(s[0], s[1], s[2], s[3]);
}

struct Walker {
  const std::vector<uint8_t> &file;
  RiffBytes bytes;
  RiffSource source;
  OdmlWalk walk;

  explicit Walker(const std::vector<uint8_t> &f) : file(f) {
    bytes.data = file.data();
    bytes.size = file.size();
    source = RiffSourceOf(&bytes);
  }

  // Later faults are dropped, so `fault` names the earliest problem found.
  void Fault(const std::string &what) {
    if (walk.fault.empty()) walk.fault = what;
  }

  // Reads outside the file give 0, so a bad offset fails the checks that follow.
  uint32_t Word(int64_t at) const {
    return at >= 0 && at + 4 <= int64_t(file.size()) ? ReadLe32(file.data() + at) : 0;
  }

  // A chunk of `id` whose payload is `size` bytes must have its header at `data` - 8.
  void CheckChunk(uint32_t id, int64_t data, uint32_t size) {
    // For a payload at 1000, the id must be at 992 and the size at 996.
    if (Word(data - 8) != id || Word(data - 4) != size || data + size > int64_t(file.size()))
      Fault("an index entry points to no chunk of its stream at " + std::to_string(data));
  }

  void StdIndex(int64_t at, uint32_t size, uint32_t chunkId, WalkedStream *stream) {
    // Built from the chunk id's first two chars, so '01wb' gives 'ix01'.
    const uint32_t ixId = MakeFourCC('i', 'x', char(chunkId & 0xFF), char(chunkId >> 8 & 0xFF));
    if (Word(at) != ixId || Word(at + 4) + 8 != size)
      return Fault("a super index entry names no ix chunk");
    const uint32_t entries = Word(at + 12);
    // Wants two longs per entry, index type 1 (index of chunks), the stream's chunk id, and a
    // 32-byte header plus 8 bytes per entry inside the chunk.
    if (ReadLe16(file.data() + at + 8) != 2 || file[size_t(at + 11)] != 1 ||
        Word(at + 16) != chunkId || 32 + 8 * int64_t(entries) > size)
      return Fault("a standard index is malformed");
    // Entry offsets count from this 64-bit base.
    const int64_t base = int64_t(Word(at + 20)) | int64_t(Word(at + 24)) << 32;
    for (uint32_t i = 0; i < entries; ++i) {
      WalkedChunk chunk;
      chunk.data = base + Word(at + 32 + 8 * int64_t(i));
      // The top bit flags a frame that is not a key frame, so it is masked off the size.
      chunk.size = Word(at + 36 + 8 * int64_t(i)) & 0x7FFFFFFF;
      CheckChunk(chunkId, chunk.data, chunk.size);
      stream->chunks.push_back(chunk);
    }
  }

  void SuperIndex(const RiffChunk &indx, WalkedStream *stream) {
    const int64_t at = indx.payload;
    // A super index has four longs per entry and index type 0.
    if (ReadLe16(file.data() + at) != 4 || file[size_t(at + 3)] != 0)
      return Fault("a super index is malformed");
    stream->superEntries = Word(at + 4);
    const uint32_t chunkId = Word(at + 8);
    // A 24-byte header plus 16 bytes per entry must fit in the 'indx' payload.
    if (24 + 16 * int64_t(stream->superEntries) > indx.size) return Fault("a super index overruns");
    for (uint32_t i = 0; i < stream->superEntries; ++i) {
      const int64_t entry = at + 24 + 16 * int64_t(i);
      // Each 16-byte entry holds a 64-bit offset, the ix chunk's size and its duration.
      const int64_t offset = int64_t(Word(entry)) | int64_t(Word(entry + 4)) << 32;
      stream->superDuration += Word(entry + 12);
      StdIndex(offset, Word(entry + 8), chunkId, stream);
    }
  }

  void StreamList(const RiffChunk &list) {
    WalkedStream stream;
    bool indexed = false;
    RiffChunk c;
    for (int64_t at = RiffListBegin(list); ReadRiffChunk(source, at, RiffListEnd(list), &c);
         at = c.next) {
      if (c.id == kFourCCStrh) {
        // Offsets into 'strh': type at 0, scale at 20, rate at 24, length at 32, sample size at
        // 44.
        stream.type = Word(c.payload);
        stream.scale = Word(c.payload + 20);
        stream.rate = Word(c.payload + 24);
        stream.length = Word(c.payload + 32);
        stream.sampleSize = Word(c.payload + 44);
      } else if (c.id == kFourCCStrf) {
        stream.format.assign(file.begin() + c.payload, file.begin() + c.payload + c.size);
      } else if (c.id == Id("indx")) {
        indexed = true;
        SuperIndex(c, &stream);
      }
    }
    if (!indexed) Fault("a stream has no super index");
    // The stream is kept even after a fault.
    walk.streams.push_back(stream);
  }

  void HeaderList(const RiffChunk &list) {
    RiffChunk c;
    for (int64_t at = RiffListBegin(list); ReadRiffChunk(source, at, RiffListEnd(list), &c);
         at = c.next) {
      // Total frames lie at offset 16 of 'avih'.
      if (c.id == Id("avih")) walk.mainFrames = Word(c.payload + 16);
      if (IsRiffList(source, c, kFourCCStrl)) StreamList(c);
      if (IsRiffList(source, c, Id("odml"))) {
        RiffChunk d;
        // Only the first chunk of the 'odml' list is read.
        if (ReadRiffChunk(source, RiffListBegin(c), RiffListEnd(c), &d) && d.id == Id("dmlh"))
          walk.grandFrames = Word(d.payload);
      }
    }
  }

  void FirstRiff(const RiffChunk &riff) {
    // The payload offset of 'movi', from which 'idx1' offsets count.
    int64_t moviType = -1;
    RiffChunk c;
    for (int64_t at = RiffListBegin(riff); ReadRiffChunk(source, at, RiffListEnd(riff), &c);
         at = c.next) {
      if (IsRiffList(source, c, kFourCCHdrl)) HeaderList(c);
      if (IsRiffList(source, c, kFourCCMovi)) moviType = c.payload;
      if (c.id == Id("idx1")) {
        if (moviType < 0) return Fault("idx1 before movi");
        for (int64_t e = c.payload; e + 16 <= c.payload + c.size; e += 16) {
          WalkedChunk chunk;
          // The entry's offset points at the chunk header, so 8 more reach the payload: 'movi'
          // payload at 2048 and offset 4 give 2060.
          chunk.data = moviType + Word(e + 8) + 8;
          chunk.size = Word(e + 12);
          CheckChunk(Word(e), chunk.data, chunk.size);
          walk.oldIndex.push_back({Word(e), chunk});
        }
      }
    }
  }
};

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string &path) {
  std::vector<uint8_t> data;
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening or reading fails into an empty vector.
  if (file == INVALID_HANDLE_VALUE) return data;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size)) {
    data.resize(size_t(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, data.data(), DWORD(data.size()), &read, nullptr) || read != data.size())
      data.clear();
  }
  CloseHandle(file);
  return data;
}

OdmlWalk WalkOdml(const std::vector<uint8_t> &file) {
  Walker w(file);
  RiffChunk riff;
  for (int64_t at = 0; ReadRiffChunk(w.source, at, int64_t(file.size()), &riff); at = riff.next) {
    // Anything but a RIFF that fits ends the walk.
    if (riff.id != kFourCCRiff || riff.overruns) {
      w.Fault("something other than a whole RIFF at " + std::to_string(at));
      break;
    }
    WalkedRiff part;
    part.type = w.Word(riff.payload);
    part.at = at;
    part.bytes = 8 + riff.size;
    w.walk.riffs.push_back(part);
    // Only an 'AVI ' RIFF at offset 0 is parsed further; 'AVIX' RIFFs are only recorded.
    if (at == 0 && part.type == kFourCCAvi) w.FirstRiff(riff);
  }
  // An empty file or bytes past the last RIFF are a fault.
  if (w.walk.riffs.empty() ||
      w.walk.riffs.back().at + w.walk.riffs.back().bytes != int64_t(file.size()))
    w.Fault("the RIFFs do not end where the file ends");
  return w.walk;
}

std::vector<uint8_t> Payloads(const std::vector<uint8_t> &file,
                              const std::vector<WalkedChunk> &chunks) {
  std::vector<uint8_t> data;
  for (const WalkedChunk &c : chunks)
    if (c.data >= 0 && c.data + c.size <= int64_t(file.size()))
      data.insert(data.end(), file.begin() + c.data, file.begin() + c.data + c.size);
  return data;
}

std::vector<WalkedChunk> OldIndexChunks(const OdmlWalk &walk, uint32_t chunkId) {
  std::vector<WalkedChunk> chunks;
  for (const auto &entry : walk.oldIndex)
    if (entry.first == chunkId) chunks.push_back(entry.second);
  return chunks;
}
