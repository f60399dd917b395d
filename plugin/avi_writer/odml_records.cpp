/*
 * Builds the bytes of the OpenDML file that are not the host's data: the RIFF, 'hdrl', stream and
 * 'odml' headers up to the 'movi' list header, plus the fixed records of standard and 'idx1'
 * indexes. The same size helpers (HeaderListBytes, StreamListBytes, SuperIndexBytes) both predict
 * and emit the header, so OdmlHeaderBytes matches what OdmlHeaders writes. OdmlTotals supplies
 * every size, count and index entry that depends on the data written. Every field goes out
 * little-endian.
 */
#include "odml_records.h"

#include <aviriff.h>

#include <cstddef>
#include <cstring>

#include "fourcc.h"
#include "little_endian.h"

namespace {

constexpr uint32_t kIdAvih = MakeFourCC('a', 'v', 'i', 'h');
constexpr uint32_t kIdIndx = MakeFourCC('i', 'n', 'd', 'x');
constexpr uint32_t kIdOdml = MakeFourCC('o', 'd', 'm', 'l');
constexpr uint32_t kIdDmlh = MakeFourCC('d', 'm', 'l', 'h');

constexpr int64_t kSuperIndexHeadBytes = offsetof(AVISUPERINDEX, aIndex);
constexpr int64_t kSuperIndexEntryBytes = sizeof(AVISUPERINDEX::_avisuperindex_entry);
// These asserts pin the aviriff.h records to the sizes the layout arithmetic assumes, so a
// different packing stops the build instead of shifting every offset.
static_assert(kSuperIndexHeadBytes == 32 && kSuperIndexEntryBytes == 16, "aviriff.h records");
static_assert(offsetof(AVISTDINDEX, aIndex) == 32 && sizeof(AVISTDINDEX_ENTRY) == 8,
              "aviriff.h records");
static_assert(sizeof(AVIMAINHEADER) == 64 && sizeof(AVISTREAMHEADER) == 64 &&
                  sizeof(AVIEXTHEADER) == 256,
              "aviriff.h records");

// Rounds up to the RIFF word boundary, matching the pad byte PutChunk adds: 41 gives 42, 40 stays
// 40.
int64_t Even(int64_t bytes) {
  return bytes + (bytes & 1);
}

int64_t VideoFormatBytes(const OdmlStreams &s) {
  return s.videoFormat.header.biSize;
}

// The whole room is reserved, used or not, so the header's size is known before any index exists:
// room 4 gives 32 + 4 * 16 = 96 bytes.
int64_t SuperIndexBytes(int32_t room) {
  return kSuperIndexHeadBytes + kSuperIndexEntryBytes * room;
}

// The 'strh' record already holds its own fcc and cb, so only 'strf' adds a chunk header. A
// 40-byte format with room 1 adds 64 + 40 + 48 bytes to the two headers.
int64_t StreamListBytes(int64_t formatBytes, int32_t indexRoom) {
  return kListHeaderBytes + int64_t(sizeof(AVISTREAMHEADER)) + kChunkHeaderBytes +
         Even(formatBytes) + SuperIndexBytes(indexRoom);
}

// Video always keeps room for exactly one super index entry. Audio counts the whole WAVEFORMATEX
// and keeps the room its streams state.
int64_t HeaderListBytes(const OdmlStreams &s) {
  int64_t bytes = kListHeaderBytes + int64_t(sizeof(AVIMAINHEADER));
  if (s.video) bytes += StreamListBytes(VideoFormatBytes(s), 1);
  if (s.audio) bytes += StreamListBytes(sizeof s.audioFormat, s.audioIndexRoom);
  return bytes + kListHeaderBytes + int64_t(sizeof(AVIEXTHEADER));
}

// Appends raw bytes to `out`.
void Put(std::vector<uint8_t> *out, const void *data, size_t bytes) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  out->insert(out->end(), p, p + bytes);
}

// The size is cut to 32 bits, so callers must pass a value that fits.
void PutList(std::vector<uint8_t> *out, uint32_t id, int64_t size, uint32_t type) {
  uint8_t head[kListHeaderBytes];
  ListHeader(head, id, uint32_t(size), type);
  Put(out, head, sizeof head);
}

// An odd payload gets one zero pad byte that the header's size does not count, as Even assumes.
void PutChunk(std::vector<uint8_t> *out, uint32_t id, const void *data, int64_t bytes) {
  uint8_t head[kChunkHeaderBytes];
  ChunkHeader(head, id, uint32_t(bytes));
  Put(out, head, sizeof head);
  Put(out, data, size_t(bytes));
  if (bytes & 1) out->push_back(0);
}

// Copies the AVIFile stream info into the on-disk 'strh' record; the caller supplies the length
// and suggested buffer size, and the frame rectangle is narrowed to shorts.
AVISTREAMHEADER StreamHeader(const AVISTREAMINFOA &info, uint32_t length, uint32_t largest) {
  AVISTREAMHEADER h;
  std::memset(&h, 0, sizeof h);
  h.fcc = kFourCCStrh;
  h.cb = sizeof h - kChunkHeaderBytes;
  h.fccType = info.fccType;
  h.fccHandler = info.fccHandler;
  h.dwFlags = info.dwFlags;
  h.wPriority = info.wPriority;
  h.wLanguage = info.wLanguage;
  h.dwInitialFrames = info.dwInitialFrames;
  h.dwScale = info.dwScale;
  h.dwRate = info.dwRate;
  h.dwStart = info.dwStart;
  h.dwLength = length;
  h.dwSuggestedBufferSize = largest;
  h.dwQuality = info.dwQuality;
  h.dwSampleSize = info.dwSampleSize;
  h.rcFrame.left = short(info.rcFrame.left);
  h.rcFrame.top = short(info.rcFrame.top);
  h.rcFrame.right = short(info.rcFrame.right);
  h.rcFrame.bottom = short(info.rcFrame.bottom);
  return h;
}

// Writes exactly `room` entry slots and fills the unused ones with zeros, while nEntriesInUse
// counts only the real entries. Entries beyond the room are dropped.
void PutSuperIndex(std::vector<uint8_t> *out, uint32_t chunkId, int32_t room,
                   const std::vector<SuperIndexEntry> &entries) {
  AVISUPERINDEX head;
  // Only the head is cleared and written here; each entry slot is built separately in the loop.
  std::memset(&head, 0, kSuperIndexHeadBytes);
  head.fcc = kIdIndx;
  head.cb = UINT(SuperIndexBytes(room) - kChunkHeaderBytes);
  head.wLongsPerEntry = 4;
  head.bIndexSubType = 0;
  head.bIndexType = AVI_INDEX_OF_INDEXES;
  head.nEntriesInUse = DWORD(entries.size());
  head.dwChunkId = chunkId;
  Put(out, &head, kSuperIndexHeadBytes);
  for (int32_t i = 0; i < room; ++i) {
    AVISUPERINDEX::_avisuperindex_entry entry = {};
    if (size_t(i) < entries.size()) {
      entry.qwOffset = entries[size_t(i)].offset;
      entry.dwSize = entries[size_t(i)].size;
      entry.dwDuration = entries[size_t(i)].duration;
    }
    Put(out, &entry, sizeof entry);
  }
}

void PutStreamList(std::vector<uint8_t> *out, const AVISTREAMHEADER &header, const void *format,
                   int64_t formatBytes, uint32_t chunkId, int32_t room,
                   const std::vector<SuperIndexEntry> &entries) {
  PutList(out, kFourCCList, StreamListBytes(formatBytes, room) - kChunkHeaderBytes, kFourCCStrl);
  Put(out, &header, sizeof header);
  PutChunk(out, kFourCCStrf, format, formatBytes);
  PutSuperIndex(out, chunkId, room, entries);
}

// Rounds to the nearest microsecond: scale 1001 and rate 30000 give (1001000000 + 15000) / 30000 =
// 33367. A zero rate yields 0 rather than a division by zero.
uint32_t MicrosecondsPerFrame(const AVISTREAMINFOA &video) {
  if (video.dwRate == 0) return 0;
  return uint32_t((uint64_t(video.dwScale) * 1000000 + video.dwRate / 2) / video.dwRate);
}

}  // namespace

uint32_t VideoChunkId() {
  return MakeFourCC('0', '0', 'd', 'c');
}

uint32_t AudioChunkId(const OdmlStreams &streams) {
  // The two leading digits are the stream number: audio is stream 1 behind video, or stream 0
  // alone.
  return streams.video ? MakeFourCC('0', '1', 'w', 'b') : MakeFourCC('0', '0', 'w', 'b');
}

// Takes the two stream digits from the chunk id's low bytes, so '00dc' gives 'ix00'.
uint32_t StdIndexId(uint32_t chunkId) {
  return MakeFourCC('i', 'x', char(chunkId & 0xFF), char(chunkId >> 8 & 0xFF));
}

int64_t OdmlHeaderBytes(const OdmlStreams &streams) {
  return kListHeaderBytes + HeaderListBytes(streams);
}

std::vector<uint8_t> OdmlHeaders(const OdmlStreams &s, const OdmlTotals &totals) {
  std::vector<uint8_t> out;
  // The reserve covers the 'movi' list header, which OdmlHeaderBytes leaves out.
  out.reserve(size_t(OdmlHeaderBytes(s) + kListHeaderBytes));
  PutList(&out, kFourCCRiff, totals.firstRiffSize, kFourCCAvi);
  PutList(&out, kFourCCList, HeaderListBytes(s) - kChunkHeaderBytes, kFourCCHdrl);

  AVIMAINHEADER main;
  std::memset(&main, 0, sizeof main);
  main.fcc = kIdAvih;
  main.cb = sizeof main - kChunkHeaderBytes;
  main.dwMicroSecPerFrame = s.video ? MicrosecondsPerFrame(s.videoInfo) : 0;
  main.dwMaxBytesPerSec = s.audio ? s.audioFormat.nAvgBytesPerSec : 0;
  main.dwFlags = AVIF_HASINDEX;
  // Readers of AVI 1.0 count the frames of the first RIFF, which holds them all.
  main.dwTotalFrames = DWORD(totals.frames);
  main.dwStreams = DWORD(s.video) + DWORD(s.audio);
  main.dwSuggestedBufferSize = totals.largestChunk;
  main.dwWidth = s.video ? DWORD(s.width) : 0;
  main.dwHeight = s.video ? DWORD(s.height) : 0;
  Put(&out, &main, sizeof main);

  // The suggested buffer size is 4 because each video chunk is a four-byte token.
  if (s.video)
    PutStreamList(&out, StreamHeader(s.videoInfo, uint32_t(totals.frames), 4), &s.videoFormat,
                  VideoFormatBytes(s), VideoChunkId(), 1, totals.videoIndexes);
  if (s.audio)
    PutStreamList(&out, StreamHeader(s.audioInfo, totals.audioFrames, totals.largestAudioChunk),
                  &s.audioFormat, sizeof s.audioFormat, AudioChunkId(s), s.audioIndexRoom,
                  totals.audioIndexes);

  // A list's size counts its type and what follows it.
  PutList(&out, kFourCCList, int64_t(sizeof kIdOdml) + int64_t(sizeof(AVIEXTHEADER)), kIdOdml);
  AVIEXTHEADER extended;
  std::memset(&extended, 0, sizeof extended);
  extended.fcc = kIdDmlh;
  extended.cb = sizeof extended - kChunkHeaderBytes;
  extended.dwGrandFrames = DWORD(totals.frames);
  Put(&out, &extended, sizeof extended);

  // The 'movi' list header comes last, so the result is one list header longer than
  // OdmlHeaderBytes.
  PutList(&out, kFourCCList, totals.moviSize, kFourCCMovi);
  return out;
}

void ChunkHeader(uint8_t *at, uint32_t id, uint32_t size) {
  WriteLe32(at, id);
  WriteLe32(at + 4, size);
}

void ListHeader(uint8_t *at, uint32_t id, uint32_t size, uint32_t type) {
  ChunkHeader(at, id, size);
  WriteLe32(at + 8, type);
}

// Only the 32-byte head goes to `at`; the caller writes the 8-byte entries after it with
// StdIndexEntry.
void StdIndexHead(uint8_t *at, uint32_t chunkId, uint32_t entries, uint64_t base) {
  AVISTDINDEX head;
  std::memset(&head, 0, kStdIndexHeaderBytes);
  head.fcc = StdIndexId(chunkId);
  head.cb = UINT(StdIndexBytes(entries) - kChunkHeaderBytes);
  head.wLongsPerEntry = 2;
  head.bIndexSubType = 0;
  head.bIndexType = AVI_INDEX_OF_CHUNKS;
  head.nEntriesInUse = entries;
  head.dwChunkId = chunkId;
  head.qwBaseOffset = base;
  std::memcpy(at, &head, kStdIndexHeaderBytes);
}

void StdIndexEntry(uint8_t *at, uint32_t offsetFromBase, uint32_t size) {
  WriteLe32(at, offsetFromBase);
  WriteLe32(at + 4, size);
}

// Every chunk is flagged as a keyframe; each entry takes 16 bytes.
void OldIndexEntry(uint8_t *at, uint32_t chunkId, uint32_t offsetFromMovi, uint32_t size) {
  WriteLe32(at, chunkId);
  WriteLe32(at + 4, AVIIF_KEYFRAME);
  WriteLe32(at + 8, offsetFromMovi);
  WriteLe32(at + 12, size);
}
