#pragma once
// Where every chunk of the reference AVI's OpenDML (AVI 2.0) form lies,
// decided chunk by chunk as the writer goes, and the same decisions made
// ahead of writing to know the file's size. Offsets only, no platform call.
//
// The first RIFF ('AVI ') holds the headers, then its 'movi' list with every
// token chunk and the audio as far as the RIFF's limit allows, then its
// standard indexes (ix00 for the video, ix01 for the audio) closing 'movi',
// then the legacy 'idx1' for readers of AVI 1.0. Once an audio chunk no longer
// fits there, the token chunks of the frames still to come go into room kept
// for them before the indexes, and the audio goes on in 'AVIX' RIFFs, each a
// 'movi' list of audio chunks closed by its own ix01.
#include <cstdint>

#include "avi_limits.h"

// Sizes of the form's pieces, headers included.
constexpr int64_t kChunkHeaderBytes = 8;
constexpr int64_t kListHeaderBytes = 12;  // 'LIST' or 'RIFF', size, type
constexpr int64_t kTokenChunkBytes = 12;  // header and the four-byte token
constexpr int64_t kStdIndexHeaderBytes = 32;
constexpr int64_t kStdIndexEntryBytes = 8;
constexpr int64_t kOldIndexEntryBytes = 16;
constexpr int64_t kAvixHeadBytes = 2 * kListHeaderBytes;  // RIFF 'AVIX' and LIST 'movi'

// A chunk of `payload` bytes with its header and pad byte.
inline int64_t ChunkBytes(int64_t payload) {
  return kChunkHeaderBytes + payload + (payload & 1);
}

// A standard index of `entries` chunks; none at all for no chunk.
inline int64_t StdIndexBytes(int64_t entries) {
  return entries > 0 ? kStdIndexHeaderBytes + kStdIndexEntryBytes * entries : 0;
}

// What the project puts into the file.
struct OdmlShape {
  bool video = false;
  bool audio = false;
  int32_t frameCount = 0;
  uint32_t blockSize = 0;
  // From offset 0 to the first 'movi' list (odml_records.h).
  int64_t headerBytes = 0;
};

// The end of the first RIFF, after its interleaved chunks: the room for the
// token chunks still to come, the two standard indexes, 'idx1'.
struct FirstRiffEnd {
  int64_t tailAt = 0;
  int64_t tailBytes = 0;
  int64_t videoIndexAt = 0;
  int64_t videoIndexBytes = 0;
  int64_t audioIndexAt = 0;
  int64_t audioIndexBytes = 0;
  int64_t oldIndexAt = 0;
  int64_t oldIndexBytes = 0;
  int64_t end = 0;
};

// The 'AVIX' RIFF being filled.
struct AvixPart {
  int64_t at = 0;      // its RIFF header
  int64_t chunks = 0;  // audio chunks in it so far
};

struct OdmlLayout {
  OdmlShape shape;
  AviLimits limits = kDefaultAviLimits;
  int64_t moviAt = 0;  // the first RIFF's LIST 'movi' header
  int64_t next = 0;    // where the next chunk of the part being filled goes
  int32_t tokens = 0;  // token chunks placed
  int64_t firstAudioChunks = 0;
  bool spilled = false;   // the audio has left the first RIFF
  FirstRiffEnd firstEnd;  // fixed when the audio spills
  int64_t nextTail = 0;   // the next token chunk after the spill
  int32_t parts = 0;      // 'AVIX' RIFFs begun
  AvixPart part;
};

// The largest piece of audio in one chunk: whole sample frames, at least one.
int64_t AudioPieceLimit(uint32_t blockSize, const AviLimits &limits);

// Starts the layout. False when the form cannot hold the project: the token
// chunks and their indexes do not fit the first RIFF, or the largest audio
// piece does not fit an 'AVIX' RIFF.
bool StartOdmlLayout(OdmlLayout *layout, const OdmlShape &shape, const AviLimits &limits);

// The offset of the next token chunk's header.
int64_t PlaceToken(OdmlLayout *layout);

// Where an audio chunk of `payload` bytes goes, and what placing it changes.
struct AudioPlace {
  int64_t at = 0;         // the chunk's header
  bool spills = false;    // the first of the 'AVIX' audio: layout->firstEnd is fixed now
  bool endsPart = false;  // the part before this chunk's is full: `ended` closes
  AvixPart ended;         // with its ix01 at the end of its chunks, `endedIndexAt`
  int64_t endedIndexAt = 0;
  bool beginsPart = false;  // this chunk is the first of the part at layout->part.at
};
AudioPlace PlaceAudioChunk(OdmlLayout *layout, int64_t payload);

// The first RIFF's end as the file stands: fixed at the spill, else right
// after the chunks placed so far.
FirstRiffEnd FinalFirstRiff(const OdmlLayout &layout);

// Where the file ends once the part being filled is closed.
int64_t OdmlFileEnd(const OdmlLayout &layout);
