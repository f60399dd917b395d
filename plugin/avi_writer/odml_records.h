#pragma once
// The bytes of the reference AVI's OpenDML form that are not the host's data:
// the headers of the first RIFF and the index chunks, built from the records
// of the platform's aviriff.h.
#include <windows.h>
// mmsystem.h and vfw.h build on the types of windows.h.
#include <mmsystem.h>
#include <vfw.h>

#include <cstdint>
#include <vector>

#include "avifile_formats.h"
#include "odml_layout.h"

// The streams as the AVIFile path describes them (avifile_formats.h), and the
// room kept in the audio stream's super index.
struct OdmlStreams {
  bool video = false;
  bool audio = false;
  int32_t width = 0;
  int32_t height = 0;
  AVISTREAMINFOA videoInfo = {};
  IdentifiedVideoFormat videoFormat = {};  // header.biSize bytes of it are written
  AVISTREAMINFOA audioInfo = {};
  WAVEFORMATEX audioFormat = {};
  int32_t audioIndexRoom = 0;  // entries of the audio super index
};

// Chunk ids of the streams' data: video is stream 0 when there is video.
uint32_t VideoChunkId();
uint32_t AudioChunkId(const OdmlStreams &streams);
// The ids of their standard indexes: 'ix00', 'ix01'.
uint32_t StdIndexId(uint32_t chunkId);

// One entry of a super index: a standard index chunk (header included) and
// the stream time it covers.
struct SuperIndexEntry {
  uint64_t offset = 0;
  uint32_t size = 0;
  uint32_t duration = 0;
};

// What the headers state once the file is written.
struct OdmlTotals {
  int32_t frames = 0;  // token chunks, all in the first RIFF
  // The audio's length in the stream header: the sample frames of the first
  // RIFF, which readers of AVI 1.0 reach through 'idx1' (AVIFile reads up to
  // the length it states, and Wine's fails hard past what 'idx1' holds).
  // Readers of AVI 2.0 find the rest through the super index.
  uint32_t audioFrames = 0;
  uint32_t firstRiffSize = 0;  // the first RIFF's size field
  uint32_t moviSize = 0;       // the first 'movi' list's size field
  uint32_t largestChunk = 0;   // payload bytes
  uint32_t largestAudioChunk = 0;
  std::vector<SuperIndexEntry> videoIndexes;  // at most one
  std::vector<SuperIndexEntry> audioIndexes;  // at most audioIndexRoom
};

// The bytes from offset 0 up to the first 'movi' list.
int64_t OdmlHeaderBytes(const OdmlStreams &streams);

// Those bytes, and the header of the 'movi' list after them.
std::vector<uint8_t> OdmlHeaders(const OdmlStreams &streams, const OdmlTotals &totals);

// A chunk header, or a list's header with its type.
void ChunkHeader(uint8_t *at, uint32_t id, uint32_t size);
void ListHeader(uint8_t *at, uint32_t id, uint32_t size, uint32_t type);

// The head of a standard index of `entries` chunks of `chunkId`, whose
// entries give data offsets from `base`.
void StdIndexHead(uint8_t *at, uint32_t chunkId, uint32_t entries, uint64_t base);
void StdIndexEntry(uint8_t *at, uint32_t offsetFromBase, uint32_t size);

// One 'idx1' entry: the chunk's header offset from the 'movi' type field.
void OldIndexEntry(uint8_t *at, uint32_t chunkId, uint32_t offsetFromMovi, uint32_t size);
