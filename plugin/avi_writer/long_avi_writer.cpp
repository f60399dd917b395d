#include "long_avi_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio_rules.h"
#include "avi_failure.h"
#include "file_calls.h"
#include "file_cursor.h"
#include "fourcc.h"
#include "little_endian.h"

namespace {

constexpr uint32_t kFourCCJunk = MakeFourCC('J', 'U', 'N', 'K');
constexpr uint32_t kFourCCAvix = MakeFourCC('A', 'V', 'I', 'X');
constexpr uint32_t kFourCCIdx1 = MakeFourCC('i', 'd', 'x', '1');

// A chunk written, for the indexes of its RIFF.
struct WrittenChunk {
  uint32_t at;    // its header's offset from the index's base
  uint32_t size;  // its payload
  bool audio;
};

struct LongWriting {
  const OutputInfo *info = nullptr;
  const OdmlPlan *plan = nullptr;
  std::wstring path;
  OdmlLayout layout;
  HANDLE file = INVALID_HANDLE_VALUE;
  // The audio, and before the spill every chunk, in file order.
  FileCursor main;
  // The token chunks placed after the spill, into the room kept for them.
  FileCursor tail;
  std::vector<WrittenChunk> firstChunks;
  // Payload offsets and sizes of the audio chunks of the 'AVIX' RIFF being filled.
  std::vector<WrittenChunk> partChunks;
  std::vector<SuperIndexEntry> audioIndexes;
  int64_t firstAudioBytes = 0;
  int64_t partAudioBytes = 0;
  int64_t audioBytes = 0;
  uint32_t largestAudioChunk = 0;
  std::vector<uint8_t> piece;  // a piece the host delivered only in part
  AviReason reason = AviReason::kSystem;
  DWORD systemError = 0;
};

bool Failed(LongWriting *w) {
  w->systemError = GetLastError();
  return false;
}

bool FailedBecause(LongWriting *w, AviReason reason) {
  w->reason = reason;
  return false;
}

bool AppendChunkHeader(FileCursor *cursor, uint32_t id, uint32_t size) {
  uint8_t head[kChunkHeaderBytes];
  ChunkHeader(head, id, size);
  return CursorAppend(cursor, head, sizeof head);
}

// Room that is kept but not used, as a chunk every reader skips.
bool AppendJunk(FileCursor *cursor, int64_t bytes) {
  if (bytes <= 0) return true;
  return AppendChunkHeader(cursor, kFourCCJunk, uint32_t(bytes - kChunkHeaderBytes));
}

int64_t MoviTypeAt(const LongWriting &w) {
  return w.layout.moviAt + kChunkHeaderBytes;
}

bool WriteToken(LongWriting *w, int32_t frame) {
  FileCursor *cursor = w->layout.spilled ? &w->tail : &w->main;
  const int64_t at = PlaceToken(&w->layout);
  uint8_t token[4];
  WriteLe32(token, uint32_t(frame));
  if (!CursorMoveTo(cursor, at) || !AppendChunkHeader(cursor, VideoChunkId(), sizeof token) ||
      !CursorAppend(cursor, token, sizeof token))
    return Failed(w);
  if (cursor == &w->main) w->firstChunks.push_back({uint32_t(at), sizeof token, false});
  return true;
}

// The standard index of the audio or the video `chunks`, whose offsets are
// from `base`, at the cursor.
bool AppendStdIndex(FileCursor *cursor, uint32_t chunkId, const std::vector<WrittenChunk> &chunks,
                    bool audio, int64_t base) {
  uint32_t count = 0;
  for (const WrittenChunk &c : chunks) count += c.audio == audio;
  if (count == 0) return true;
  uint8_t head[kStdIndexHeaderBytes];
  StdIndexHead(head, chunkId, count, uint64_t(base));
  if (!CursorAppend(cursor, head, sizeof head)) return false;
  for (const WrittenChunk &c : chunks) {
    if (c.audio != audio) continue;
    uint8_t entry[kStdIndexEntryBytes];
    StdIndexEntry(entry, uint32_t(c.at + kChunkHeaderBytes), c.size);
    if (!CursorAppend(cursor, entry, sizeof entry)) return false;
  }
  return true;
}

// Closes the 'AVIX' RIFF that began at `part.at`: its index after its chunks,
// then the sizes in its two headers, written over those it began with.
bool EndPart(LongWriting *w, const AvixPart &part, int64_t indexAt) {
  const uint32_t chunkId = AudioChunkId(w->plan->streams);
  if (!CursorMoveTo(&w->main, indexAt) ||
      !AppendStdIndex(&w->main, chunkId, w->partChunks, true, part.at) || !CursorFlush(&w->main))
    return Failed(w);
  const int64_t end = indexAt + StdIndexBytes(int64_t(w->partChunks.size()));
  uint8_t head[kAvixHeadBytes];
  ListHeader(head, kFourCCRiff, uint32_t(end - part.at - kChunkHeaderBytes), kFourCCAvix);
  ListHeader(head + kListHeaderBytes, kFourCCList,
             uint32_t(end - part.at - kListHeaderBytes - kChunkHeaderBytes), kFourCCMovi);
  if (!fileCalls.writeAt(w->file, part.at, head, sizeof head)) return Failed(w);
  SuperIndexEntry entry;
  entry.offset = uint64_t(indexAt);
  entry.size = uint32_t(end - indexAt);
  entry.duration = uint32_t(w->partAudioBytes / w->info->audioBlockSize);
  w->audioIndexes.push_back(entry);
  w->partChunks.clear();
  w->partAudioBytes = 0;
  return true;
}

bool BeginPart(LongWriting *w) {
  uint8_t head[kAvixHeadBytes];
  // The sizes come when the part ends.
  ListHeader(head, kFourCCRiff, 0, kFourCCAvix);
  ListHeader(head + kListHeaderBytes, kFourCCList, 0, kFourCCMovi);
  if (!CursorMoveTo(&w->main, w->layout.part.at) || !CursorAppend(&w->main, head, sizeof head))
    return Failed(w);
  return true;
}

// One audio chunk: `bytes` of the slice from `offset`, of which the host
// delivered the first `delivered`.
bool WriteAudioPiece(LongWriting *w, const uint8_t *pcm, int64_t delivered, int64_t offset,
                     int64_t bytes) {
  const AudioPlace place = PlaceAudioChunk(&w->layout, bytes);
  if (place.endsPart && !EndPart(w, place.ended, place.endedIndexAt)) return false;
  if (place.beginsPart && !BeginPart(w)) return false;
  const uint8_t *data = pcm + offset;
  if (offset + bytes > delivered) {
    w->piece.assign(size_t(bytes), 0);
    if (delivered > offset) std::memcpy(w->piece.data(), data, size_t(delivered - offset));
    data = w->piece.data();
  }
  const uint32_t chunkId = AudioChunkId(w->plan->streams);
  if (!CursorMoveTo(&w->main, place.at) || !AppendChunkHeader(&w->main, chunkId, uint32_t(bytes)) ||
      !CursorAppend(&w->main, data, bytes) || !CursorAppendZeros(&w->main, bytes & 1))
    return Failed(w);
  const WrittenChunk chunk = {uint32_t(place.at - (w->layout.spilled ? w->layout.part.at : 0)),
                              uint32_t(bytes), true};
  if (w->layout.spilled) {
    w->partChunks.push_back(chunk);
    w->partAudioBytes += bytes;
  } else {
    w->firstChunks.push_back(chunk);
    w->firstAudioBytes += bytes;
  }
  w->audioBytes += bytes;
  w->largestAudioChunk = std::max(w->largestAudioChunk, uint32_t(bytes));
  return true;
}

bool WriteAudioOfFrame(LongWriting *w, int32_t frame) {
  const OutputInfo *info = w->info;
  const int32_t first = AudioSliceBound(info->audioSampleCount, frame, info->frameCount);
  const int32_t end = AudioSliceBound(info->audioSampleCount, frame + 1, info->frameCount);
  if (end <= first) return true;
  int32_t delivered = 0;
  const void *pcm = info->fetchAudio(first, end - first, &delivered);
  delivered = std::min(std::max(delivered, 0), end - first);
  if (delivered > 0 && pcm == nullptr) return FailedBecause(w, AviReason::kNoAudioData);
  const int64_t bytes = SliceBytes(*info, frame);
  const int64_t deliveredBytes = int64_t(delivered) * info->audioBlockSize;
  const int64_t piece = AudioPieceLimit(info->audioBlockSize, w->layout.limits);
  for (int64_t offset = 0; offset < bytes; offset += piece) {
    const int64_t n = std::min(piece, bytes - offset);
    if (!WriteAudioPiece(w, static_cast<const uint8_t *>(pcm), deliveredBytes, offset, n))
      return false;
  }
  return true;
}

// The first RIFF's room after its interleaved chunks: the token chunks the
// abort left out, the indexes, 'idx1', each followed by what it leaves unused.
bool WriteFirstRiffEnd(LongWriting *w, const FirstRiffEnd &e) {
  FileCursor *tail = &w->tail;
  if (w->layout.spilled &&
      (!CursorMoveTo(tail, w->layout.nextTail) ||
       !AppendJunk(tail, e.tailAt + e.tailBytes - w->layout.nextTail) || !CursorFlush(tail)))
    return Failed(w);

  FileCursor *main = &w->main;
  const uint32_t videoId = VideoChunkId();
  const uint32_t audioId = AudioChunkId(w->plan->streams);
  // The token chunks after the spill join the others, in file order.
  std::vector<WrittenChunk> &chunks = w->firstChunks;
  for (int64_t at = e.tailAt; at < w->layout.nextTail; at += kTokenChunkBytes)
    chunks.push_back({uint32_t(at), 4, false});
  int32_t tokens = 0;
  for (const WrittenChunk &c : chunks) tokens += !c.audio;

  if (!CursorMoveTo(main, e.videoIndexAt) || !AppendStdIndex(main, videoId, chunks, false, 0) ||
      !AppendJunk(main, e.videoIndexBytes - StdIndexBytes(tokens)) ||
      !CursorMoveTo(main, e.audioIndexAt) || !AppendStdIndex(main, audioId, chunks, true, 0) ||
      !CursorMoveTo(main, e.oldIndexAt) ||
      !AppendChunkHeader(main, kFourCCIdx1, uint32_t(kOldIndexEntryBytes * int64_t(chunks.size()))))
    return Failed(w);
  const int64_t moviType = MoviTypeAt(*w);
  for (const WrittenChunk &c : chunks) {
    uint8_t entry[kOldIndexEntryBytes];
    OldIndexEntry(entry, c.audio ? audioId : videoId, uint32_t(c.at - moviType), c.size);
    if (!CursorAppend(main, entry, sizeof entry)) return Failed(w);
  }
  const int64_t oldIndexEnd =
      e.oldIndexAt + kChunkHeaderBytes + kOldIndexEntryBytes * int64_t(chunks.size());
  if (!AppendJunk(main, e.end - oldIndexEnd)) return Failed(w);

  OdmlTotals totals;
  totals.frames = tokens;
  totals.audioFrames =
      w->info->audioBlockSize ? uint32_t(w->firstAudioBytes / w->info->audioBlockSize) : 0;
  totals.firstRiffSize = uint32_t(e.end - kChunkHeaderBytes);
  totals.moviSize = uint32_t(e.oldIndexAt - w->layout.moviAt - kChunkHeaderBytes);
  totals.largestAudioChunk = w->largestAudioChunk;
  totals.largestChunk = std::max<uint32_t>(4, w->largestAudioChunk);
  if (tokens > 0)
    totals.videoIndexes.push_back(
        {uint64_t(e.videoIndexAt), uint32_t(StdIndexBytes(tokens)), uint32_t(tokens)});
  totals.audioIndexes = w->audioIndexes;
  if (w->layout.firstAudioChunks > 0) {
    const SuperIndexEntry first = {uint64_t(e.audioIndexAt), uint32_t(e.audioIndexBytes),
                                   uint32_t(w->firstAudioBytes / w->info->audioBlockSize)};
    totals.audioIndexes.insert(totals.audioIndexes.begin(), first);
  }
  // The headers go last, so that a file cut short by a crash is no AVI at all.
  const std::vector<uint8_t> headers = OdmlHeaders(w->plan->streams, totals);
  if (!CursorMoveTo(main, 0) || !CursorAppend(main, headers.data(), int64_t(headers.size())) ||
      !CursorFlush(main))
    return Failed(w);
  return true;
}

// Everything written so far, closed as a whole file.
bool Finish(LongWriting *w) {
  if (w->layout.spilled && !EndPart(w, w->layout.part, w->layout.next)) return false;
  return WriteFirstRiffEnd(w, FinalFirstRiff(w->layout));
}

bool Close(LongWriting *w) {
  if (w->file == INVALID_HANDLE_VALUE) return true;
  const bool closed = fileCalls.close(w->file);
  if (!closed) Failed(w);
  w->file = INVALID_HANDLE_VALUE;
  return closed;
}

int32_t Fail(LongWriting *w) {
  const DWORD error = w->systemError;
  Close(w);
  DeleteFileW(w->path.c_str());
  ShowAviFailure(w->path, w->reason, S_OK, error);
  return 0;
}

}  // namespace

int32_t WriteLongReferenceAvi(const OutputInfo *info, const OdmlPlan &plan,
                              const std::wstring &path) {
  LongWriting writing;
  LongWriting *w = &writing;
  w->info = info;
  w->plan = &plan;
  w->path = path;
  StartOdmlLayout(&w->layout, plan.shape, aviLimits);
  w->file = fileCalls.create(path.c_str());
  if (w->file == INVALID_HANDLE_VALUE) {
    ShowAviFailure(path, AviReason::kSystem, S_OK, GetLastError());
    return 0;
  }
  w->main.file = w->file;
  w->tail.file = w->file;
  // Zeros where the headers go, until they can be written.
  if (!CursorAppendZeros(&w->main, w->layout.moviAt + kListHeaderBytes)) {
    Failed(w);
    return Fail(w);
  }
  for (int32_t frame = 0; frame < plan.shape.frameCount; ++frame) {
    if (info->abortRequested() != 0) {
      // An aborted run shows nothing; what was written is a whole file.
      Finish(w);
      Close(w);
      return 0;
    }
    info->reportProgress(frame, info->frameCount);
    if (plan.shape.video && !WriteToken(w, frame)) return Fail(w);
    if (plan.shape.audio && !WriteAudioOfFrame(w, frame)) return Fail(w);
  }
  if (!Finish(w) || !Close(w)) return Fail(w);
  return 1;
}
