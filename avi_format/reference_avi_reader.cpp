#include "reference_avi_reader.h"

#include <cstring>

#include "fourcc.h"
#include "frame_image.h"
#include "little_endian.h"

namespace {

constexpr uint32_t kFourCCAvix = MakeFourCC('A', 'V', 'I', 'X');
constexpr uint32_t kFourCCOdml = MakeFourCC('o', 'd', 'm', 'l');
constexpr uint32_t kFourCCDmlh = MakeFourCC('d', 'm', 'l', 'h');
constexpr uint32_t kFourCCIndx = MakeFourCC('i', 'n', 'd', 'x');

// AVISUPERINDEX: a 24-byte head, then entries of a 64-bit offset, a size and
// a duration in the stream's ticks (sample frames, for audio).
constexpr size_t kSuperIndexHead = 24;
constexpr size_t kSuperIndexEntry = 16;
constexpr uint8_t kIndexOfIndexes = 0;

struct StreamHeader {
  uint32_t type = 0, scale = 0, rate = 0, length = 0;
  std::vector<uint8_t> format;
  bool superIndexed = false;
  uint64_t superIndexTicks = 0;  // the durations of its super index's entries
  uint32_t superIndexParts = 0;
};

// The state of one read.
struct Walk {
  RiffSource source;
  std::string *reason;
  std::vector<StreamHeader> streams;
  bool headersRead = false;
  bool framesCounted = false;  // a dmlh was found
  uint32_t dmlhFrames = 0;
  int videoStream = -1, audioStream = -1;
  ReferenceAviContents *avi;

  bool Fail(const std::string &text) {
    *reason = text;
    return false;
  }
};

// Calls visit(chunk) for each chunk between begin and end; false when a
// chunk runs past its container or visit fails.
template <typename Visit>
bool ForEachChunk(Walk *walk, int64_t begin, int64_t end, Visit visit) {
  RiffChunk chunk;
  for (int64_t at = begin; at + 8 <= end; at = chunk.next) {
    if (!ReadRiffChunk(walk->source, at, end, &chunk)) return walk->Fail("cannot be read");
    if (chunk.overruns) return walk->Fail("is damaged or cut short (a chunk runs past its end)");
    if (!visit(chunk)) return false;
  }
  return true;
}

// Header chunks (stream headers, formats, super indexes) are read whole into
// memory; none of a sound file comes near this, and a damaged size in a long
// file must not ask a 32-bit process for gigabytes.
constexpr int64_t kLargestHeaderChunk = int64_t(16) << 20;

bool ReadPayload(Walk *walk, const RiffChunk &chunk, std::vector<uint8_t> *out) {
  if (chunk.size > kLargestHeaderChunk)
    return walk->Fail("has a header chunk of " + std::to_string(chunk.size) +
                      " bytes, more than any header holds");
  out->resize(size_t(chunk.size));
  return chunk.size == 0 ||
         walk->source.read(walk->source.context, chunk.payload, out->data(), size_t(chunk.size)) ||
         walk->Fail("cannot be read");
}

// The super index of a stream: how many ticks of it its parts hold. Its
// entries are read only as far as the chunk holds them.
bool ReadSuperIndex(Walk *walk, const RiffChunk &chunk, StreamHeader *stream) {
  std::vector<uint8_t> bytes;
  if (chunk.size < int64_t(kSuperIndexHead))
    return walk->Fail("has a stream index too short to use");
  if (!ReadPayload(walk, chunk, &bytes)) return false;
  if (bytes[3] != kIndexOfIndexes) return true;  // an index of chunks: nothing to count
  const uint32_t inUse = ReadLe32(&bytes[4]);
  if (ReadLe16(&bytes[0]) != 4 || inUse > (bytes.size() - kSuperIndexHead) / kSuperIndexEntry)
    return walk->Fail("has a stream index whose entries run past it");
  stream->superIndexed = true;
  stream->superIndexParts = inUse;
  for (uint32_t i = 0; i < inUse; ++i)
    stream->superIndexTicks += ReadLe32(&bytes[kSuperIndexHead + i * kSuperIndexEntry + 12]);
  return true;
}

bool ReadStreamList(Walk *walk, const RiffChunk &list) {
  StreamHeader stream;
  const bool read =
      ForEachChunk(walk, RiffListBegin(list), RiffListEnd(list), [&](const RiffChunk &c) {
        std::vector<uint8_t> bytes;
        if (c.id == kFourCCStrh) {
          if (c.size < 36) return walk->Fail("has a stream header too short to use");
          if (!ReadPayload(walk, c, &bytes)) return false;
          stream.type = ReadLe32(&bytes[0]);
          stream.scale = ReadLe32(&bytes[20]);
          stream.rate = ReadLe32(&bytes[24]);
          stream.length = ReadLe32(&bytes[32]);
        } else if (c.id == kFourCCStrf) {
          if (!ReadPayload(walk, c, &stream.format)) return false;
        } else if (c.id == kFourCCIndx) {
          return ReadSuperIndex(walk, c, &stream);
        }
        return true;
      });
  walk->streams.push_back(stream);
  return read;
}

bool ReadOdmlList(Walk *walk, const RiffChunk &list) {
  return ForEachChunk(walk, RiffListBegin(list), RiffListEnd(list), [&](const RiffChunk &c) {
    if (c.id != kFourCCDmlh) return true;
    uint8_t total[4];
    if (c.size < 4) return walk->Fail("has an AVI 2.0 header (dmlh) too short to use");
    if (!walk->source.read(walk->source.context, c.payload, total, 4))
      return walk->Fail("cannot be read");
    walk->framesCounted = true;
    walk->dmlhFrames = ReadLe32(total);
    return true;
  });
}

// Picks the token video stream and the first audio stream, and takes the
// video's shape and rate and the audio's format.
bool UseHeaders(Walk *walk) {
  walk->headersRead = true;
  ReferenceAviContents &avi = *walk->avi;
  for (size_t i = 0; i < walk->streams.size(); ++i) {
    const StreamHeader &s = walk->streams[i];
    if (s.type == kFourCCVids && walk->videoStream < 0) walk->videoStream = int(i);
    if (s.type == kFourCCAuds && walk->audioStream < 0) walk->audioStream = int(i);
  }
  if (walk->videoStream < 0) return walk->Fail("has no video stream");
  const StreamHeader &video = walk->streams[walk->videoStream];
  if (video.format.size() < 20 || ReadLe32(&video.format[16]) != kFourCCZvnr)
    return walk->Fail(
        "is no reference AVI of a Zelvanoor run (its video is not ZVNR frame tokens)");
  avi.videoFormat = video.format;
  avi.width = int32_t(ReadLe32(&video.format[4]));
  avi.height = int32_t(ReadLe32(&video.format[8]));
  int32_t imageBytes;
  if (ReadLe16(&video.format[14]) != 24 || avi.width <= 0 || avi.height <= 0 ||
      !FrameImageSizeChecked(avi.width, avi.height, &imageBytes))
    return walk->Fail("declares a frame of " + std::to_string(avi.width) + " x " +
                      std::to_string(avi.height) + " at " +
                      std::to_string(ReadLe16(&video.format[14])) + " bits, which no run serves");
  if (video.rate == 0 || video.scale == 0) return walk->Fail("declares no frame rate");
  avi.rate = video.rate;
  avi.scale = video.scale;
  if (walk->audioStream >= 0) {
    const StreamHeader &audio = walk->streams[walk->audioStream];
    if (!ParseAudioFormat(audio.format.data(), audio.format.size(), &avi.audio) ||
        avi.audio.blockAlign == 0 || avi.audio.channels == 0)
      return walk->Fail("has an audio stream without a usable format");
    avi.audioFormat = audio.format;
  }
  return true;
}

// The stream a data chunk belongs to: its first two characters in decimal.
int ChunkStream(uint32_t id) {
  const int tens = int(id & 0xFF) - '0', ones = int((id >> 8) & 0xFF) - '0';
  return tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9 ? tens * 10 + ones : -1;
}

// A movi list, or a rec list inside one: rec lists group the chunks of one
// moment and never nest, so a file whose lists nest deeper is damaged, and is
// refused before its depth can exhaust the stack.
bool ReadData(Walk *walk, int64_t begin, int64_t end, bool insideRec) {
  ReferenceAviContents &avi = *walk->avi;
  return ForEachChunk(walk, begin, end, [&](const RiffChunk &c) {
    if (IsRiffList(walk->source, c, kFourCCRec)) {
      if (insideRec) return walk->Fail("is damaged (a rec list lies inside another)");
      return ReadData(walk, RiffListBegin(c), RiffListEnd(c), true);
    }
    const int stream = ChunkStream(c.id);
    if (stream == walk->videoStream) {
      uint8_t token[4];
      if (c.size != 4)
        return walk->Fail("video chunk " + std::to_string(avi.tokens.size()) + " holds " +
                          std::to_string(c.size) + " bytes, not a frame token");
      if (!walk->source.read(walk->source.context, c.payload, token, 4))
        return walk->Fail("cannot be read");
      avi.tokens.push_back(ReadFrameToken(token));
    } else if (stream >= 0 && stream == walk->audioStream && c.size > 0) {
      avi.audioPieces.push_back(AviAudioPiece{c.payload, uint32_t(c.size)});
      avi.audioBytes += c.size;
    }
    return true;
  });
}

// The chunks of the first RIFF: its headers, then its data.
bool ReadFirstPart(Walk *walk, const RiffChunk &riff) {
  return ForEachChunk(walk, RiffListBegin(riff), RiffListEnd(riff), [&](const RiffChunk &c) {
    if (IsRiffList(walk->source, c, kFourCCHdrl) && !walk->headersRead) {
      const bool read =
          ForEachChunk(walk, RiffListBegin(c), RiffListEnd(c), [&](const RiffChunk &inner) {
            if (IsRiffList(walk->source, inner, kFourCCStrl)) return ReadStreamList(walk, inner);
            if (IsRiffList(walk->source, inner, kFourCCOdml)) return ReadOdmlList(walk, inner);
            return true;
          });
      return read && UseHeaders(walk);
    }
    if (IsRiffList(walk->source, c, kFourCCOdml)) return ReadOdmlList(walk, c);
    if (IsRiffList(walk->source, c, kFourCCMovi)) {
      if (!walk->headersRead) return walk->Fail("has its frames before its headers");
      return ReadData(walk, RiffListBegin(c), RiffListEnd(c), false);
    }
    return true;
  });
}

// An 'AVIX' part: its movi list holds more of the streams.
bool ReadLaterPart(Walk *walk, const RiffChunk &riff) {
  return ForEachChunk(walk, RiffListBegin(riff), RiffListEnd(riff), [&](const RiffChunk &c) {
    return !IsRiffList(walk->source, c, kFourCCMovi) ||
           ReadData(walk, RiffListBegin(c), RiffListEnd(c), false);
  });
}

// The parts after the first, one 'AVIX' RIFF after another. A part that
// claims more than the file holds is one cut short; anything after the last
// part that is no part (a few bytes some tools append) is not the AVI's.
bool ReadLaterParts(Walk *walk, int64_t at, int64_t size) {
  RiffChunk riff;
  while (ReadRiffChunk(walk->source, at, size, &riff) && riff.id == kFourCCRiff &&
         IsRiffList(walk->source, riff, kFourCCAvix)) {
    if (riff.overruns)
      return walk->Fail("is cut short: its part " + std::to_string(walk->avi->parts + 1) +
                        " runs past the end of the file");
    if (!ReadLaterPart(walk, riff)) return false;
    walk->avi->parts += 1;
    at = riff.next;
  }
  return true;
}

// What the headers declare against what the parts hold.
bool CheckCounts(Walk *walk) {
  const ReferenceAviContents &avi = *walk->avi;
  const uint32_t declared =
      walk->framesCounted ? walk->dmlhFrames : walk->streams[walk->videoStream].length;
  if (avi.tokens.size() != declared)
    return walk->Fail("declares " + std::to_string(declared) + " frames but holds " +
                      std::to_string(avi.tokens.size()) + " frame tokens");
  if (walk->audioStream < 0 || !avi.openDml) return true;
  const StreamHeader &audio = walk->streams[walk->audioStream];
  const uint64_t held = uint64_t(avi.audioBytes) / avi.audio.blockAlign;
  if (audio.superIndexed && audio.superIndexTicks != held)
    return walk->Fail("holds " + std::to_string(held) + " audio sample frames in " +
                      std::to_string(avi.parts) + (avi.parts == 1 ? " part" : " parts") +
                      " but its index counts " + std::to_string(audio.superIndexTicks) + " in " +
                      std::to_string(audio.superIndexParts) + ": a part is missing or damaged");
  return true;
}

}  // namespace

bool ParseAudioFormat(const uint8_t *record, size_t bytes, AviAudioFormat *format) {
  *format = AviAudioFormat();
  if (bytes < 16) return false;
  format->tag = ReadLe16(record);
  format->channels = ReadLe16(record + 2);
  format->sampleRate = ReadLe32(record + 4);
  format->bytesPerSecond = ReadLe32(record + 8);
  format->blockAlign = ReadLe16(record + 12);
  format->bitsPerSample = ReadLe16(record + 14);
  if (format->tag != kWaveFormatExtensible) return true;
  // WAVEFORMATEXTENSIBLE: cbSize of at least 22, then the valid bits, the
  // speakers' mask and the sub-format.
  if (bytes < 40 || ReadLe16(record + 16) < 22) return false;
  format->extensible = true;
  format->validBits = ReadLe16(record + 18);
  format->channelMask = ReadLe32(record + 20);
  std::memcpy(format->subFormat, record + 24, 16);
  return true;
}

bool ReadReferenceAviContents(const RiffSource &source, int64_t size,
                              ReferenceAviContents *contents, std::string *reason) {
  *contents = ReferenceAviContents();
  Walk walk;
  walk.source = source;
  walk.reason = reason;
  walk.avi = contents;
  // A file cut short ends the walk at its end, where a chunk that claims more
  // than is left is found damaged.
  RiffChunk riff;
  if (!ReadRiffChunk(source, 0, size, &riff) || riff.id != kFourCCRiff ||
      !IsRiffList(source, riff, kFourCCAvi))
    return walk.Fail("is no AVI file");
  if (!ReadFirstPart(&walk, riff)) return false;
  if (!walk.headersRead) return walk.Fail("has no AVI headers");
  if (riff.overruns) return walk.Fail("is damaged or cut short (a chunk runs past its end)");
  contents->parts = 1;
  contents->openDml = walk.framesCounted;
  if (!ReadLaterParts(&walk, riff.next, size)) return false;
  return CheckCounts(&walk);
}
