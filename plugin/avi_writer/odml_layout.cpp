/*
 * Decides each OpenDML chunk's offset without platform calls, both to size the file ahead of
 * writing and to place chunks while writing, so tokens and audio pieces must be placed in write
 * order. Audio fills the first RIFF until a chunk would overrun its limit. That fixes the first
 * RIFF's end and moves the audio into AVIX parts.
 */
#include "odml_layout.h"

namespace {

// The first RIFF's end when its interleaved chunks end at `at`, with room for
// `tailTokens` more token chunks and indexes for `tokens` token chunks and
// `audioChunks` audio chunks.
FirstRiffEnd FirstRiffEndAt(int64_t at, int32_t tailTokens, int32_t tokens, int64_t audioChunks) {
  // Stacks the pieces back to back: at 1000 with 2 tail tokens, 5 tokens and 3 audio chunks, ix00
  // starts at 1024 (72 bytes), ix01 at 1096 (56), idx1 at 1152 (136), and the end is 1288.
  FirstRiffEnd end;
  end.tailAt = at;
  end.tailBytes = kTokenChunkBytes * tailTokens;
  end.videoIndexAt = end.tailAt + end.tailBytes;
  end.videoIndexBytes = StdIndexBytes(tokens);
  end.audioIndexAt = end.videoIndexAt + end.videoIndexBytes;
  end.audioIndexBytes = StdIndexBytes(audioChunks);
  end.oldIndexAt = end.audioIndexAt + end.audioIndexBytes;
  end.oldIndexBytes = kChunkHeaderBytes + kOldIndexEntryBytes * (int64_t(tokens) + audioChunks);
  end.end = end.oldIndexAt + end.oldIndexBytes;
  return end;
}

int32_t TokensToCome(const OdmlLayout &layout) {
  return layout.shape.video ? layout.shape.frameCount - layout.tokens : 0;
}

int32_t AllTokens(const OdmlLayout &layout) {
  return layout.shape.video ? layout.shape.frameCount : 0;
}

void BeginPart(OdmlLayout *layout, int64_t at) {
  layout->part.at = at;
  layout->part.chunks = 0;
  layout->next = at + kAvixHeadBytes;
  ++layout->parts;
}

}  // namespace

int64_t AudioPieceLimit(uint32_t blockSize, const AviLimits &limits) {
  if (blockSize == 0) return limits.audioChunkBytes;
  // Rounds down to whole blocks: a limit of 1000 with blockSize 6 gives 996, and a block larger
  // than the limit still yields one block.
  const int64_t whole = limits.audioChunkBytes / blockSize * blockSize;
  return whole > 0 ? whole : int64_t(blockSize);
}

bool StartOdmlLayout(OdmlLayout *layout, const OdmlShape &shape, const AviLimits &limits) {
  *layout = OdmlLayout();
  layout->shape = shape;
  layout->limits = limits;
  layout->moviAt = shape.headerBytes;
  layout->next = layout->moviAt + kListHeaderBytes;
  const FirstRiffEnd tokensOnly =
      FirstRiffEndAt(layout->next, AllTokens(*layout), AllTokens(*layout), 0);
  // Tokens never leave the first RIFF, so all of them and their indexes must fit in it.
  if (tokensOnly.end > limits.riffBytes) return false;
  const int64_t piece = AudioPieceLimit(shape.blockSize, limits);
  // A full audio piece, with the AVIX heads and a one-entry index, must fit in one part.
  return !shape.audio || kAvixHeadBytes + ChunkBytes(piece) + StdIndexBytes(1) <= limits.riffBytes;
}

int64_t PlaceToken(OdmlLayout *layout) {
  int64_t at;
  if (layout->spilled) {
    at = layout->nextTail;
    layout->nextTail += kTokenChunkBytes;
  } else {
    at = layout->next;
    layout->next += kTokenChunkBytes;
  }
  ++layout->tokens;
  return at;
}

AudioPlace PlaceAudioChunk(OdmlLayout *layout, int64_t payload) {
  AudioPlace place;
  const int64_t bytes = ChunkBytes(payload);
  if (!layout->spilled) {
    // Tests the first RIFF as it would end with this chunk, keeping tail room for the tokens still
    // to come.
    const FirstRiffEnd with = FirstRiffEndAt(layout->next + bytes, TokensToCome(*layout),
                                             AllTokens(*layout), layout->firstAudioChunks + 1);
    if (with.end <= layout->limits.riffBytes) {
      place.at = layout->next;
      layout->next += bytes;
      ++layout->firstAudioChunks;
      return place;
    }
    // This chunk does not fit, so the first RIFF's end is fixed by the chunks placed so far, and
    // the first part opens after idx1.
    layout->spilled = true;
    layout->firstEnd = FirstRiffEndAt(layout->next, TokensToCome(*layout), AllTokens(*layout),
                                      layout->firstAudioChunks);
    layout->nextTail = layout->firstEnd.tailAt;
    place.spills = true;
    place.beginsPart = true;
    BeginPart(layout, layout->firstEnd.end);
  } else {
    // A part's size runs from its RIFF header to the end of its ix01, including this chunk's
    // entry.
    const int64_t partEnd =
        layout->next + bytes + StdIndexBytes(layout->part.chunks + 1) - layout->part.at;
    if (partEnd > layout->limits.riffBytes) {
      place.endsPart = true;
      place.ended = layout->part;
      place.endedIndexAt = layout->next;
      place.beginsPart = true;
      BeginPart(layout, layout->next + StdIndexBytes(layout->part.chunks));
    }
  }
  place.at = layout->next;
  layout->next += bytes;
  ++layout->part.chunks;
  return place;
}

FirstRiffEnd FinalFirstRiff(const OdmlLayout &layout) {
  if (layout.spilled) return layout.firstEnd;
  return FirstRiffEndAt(layout.next, 0, layout.tokens, layout.firstAudioChunks);
}

int64_t OdmlFileEnd(const OdmlLayout &layout) {
  if (!layout.spilled) return FinalFirstRiff(layout).end;
  return layout.next + StdIndexBytes(layout.part.chunks);
}
