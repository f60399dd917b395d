/*
 * Builds reference AVI files in memory for the readers' tests. Writer follows a SyntheticAvi shape
 * and appends little-endian fields to Bytes, filling in each chunk's size once its contents are
 * written. Write lays down the headers first, then the frame tokens and as much audio as the first
 * RIFF's budget allows, then, for AVI 2.0, the rest of the audio in AVIX parts. Each chunk is
 * recorded as a Placed entry, and the idx1 and standard indexes are built from these records. Each
 * standard index fills the next slot of its stream's super index.
 */
#include "synthetic_avi.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr int kVideo = 0;
constexpr size_t kSuperIndexRoom = 64;  // entries reserved per stream
constexpr uint32_t kKeyFrame = 0x10;    // AVIIF_KEYFRAME

// An output buffer with little-endian writers. Begin and End must pair, with End patching the size
// that Begin left at zero.
struct Bytes {
  std::vector<uint8_t> out;

  void Put16(uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void Put64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void Tag(const char *tag) { out.insert(out.end(), tag, tag + 4); }
  void Patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  }
  void Patch64(size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + i] = uint8_t(v >> (8 * i));
  }
  // A chunk's header; its size is written by End. Returns where it begins.
  size_t Begin(const char *tag) {
    const size_t at = out.size();
    Tag(tag);
    Put32(0);
    return at;
  }
  size_t BeginList(const char *list, const char *type) {
    const size_t at = Begin(list);
    Tag(type);
    return at;
  }
  // The size excludes the 8-byte header and any pad. A 3-byte payload gets size 3 and one zero
  // byte after it, which keeps the next chunk at an even offset.
  void End(size_t at) {
    const size_t size = out.size() - at - 8;
    Patch32(at + 4, uint32_t(size));
    if (size & 1) out.push_back(0);
  }
};

// A written chunk. header is its absolute offset, from which both kinds of index compute their
// relative offsets.
struct Placed {
  uint32_t id;
  size_t header;  // where the chunk's header lies in the file
  uint32_t bytes;
};

// Two decimal digits of the stream number come before the kind: stream 1 with "wb" gives "01wb".
std::string ChunkId(int stream, const char *kind) {
  return std::string(1, char('0' + stream / 10)) + char('0' + stream % 10) + kind;
}

// Packs the four characters lowest first, so the value equals a 32-bit little-endian read of the
// tag's bytes.
uint32_t Id(const std::string &tag) {
  return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 |
         uint32_t(uint8_t(tag[2])) << 16 | uint32_t(uint8_t(tag[3])) << 24;
}

struct Writer {
  explicit Writer(const SyntheticAvi &s) : shape(s) {}
  // Held by reference, so the shape must outlive the Writer.
  const SyntheticAvi &shape;
  Bytes b;
  std::vector<uint8_t> audio;
  int audioStream = -1;
  uint16_t blockAlign = 0;
  // Slot 0 is the video's and slot 1 the audio's; zero means no super index was written for that
  // stream.
  size_t superIndex[2] = {0, 0};  // where each stream's entries begin
  uint32_t superEntries[2] = {0, 0};

  void Chunk(const std::string &id, const uint8_t *data, size_t bytes,
             std::vector<Placed> *placed) {
    placed->push_back(Placed{Id(id), b.out.size(), uint32_t(bytes)});
    const size_t at = b.Begin(id.c_str());
    b.out.insert(b.out.end(), data, data + bytes);
    b.End(at);
  }

  void MainHeader(uint32_t framesHere, int streams) {
    const size_t at = b.Begin("avih");
    // Microseconds per frame, truncated: 1000000 * 1001 / 30000 gives 33366 for the default rate.
    b.Put32(uint32_t(1000000.0 * shape.scale / shape.rate));
    b.Put32(0);
    b.Put32(0);
    b.Put32(0x10 | 0x100);  // AVIF_HASINDEX | AVIF_ISINTERLEAVED
    b.Put32(framesHere);
    b.Put32(0);
    b.Put32(uint32_t(streams));
    b.Put32(0);
    b.Put32(uint32_t(shape.width));
    b.Put32(uint32_t(shape.height));
    for (int i = 0; i < 4; ++i) b.Put32(0);
    b.End(at);
  }

  // Reserves room for kSuperIndexRoom entries of four dwords each. StandardIndex fills them in
  // order, and Write patches the count, which lies 20 bytes before the entries.
  void SuperIndex(int stream, const std::string &chunkId) {
    const size_t at = b.Begin("indx");
    b.Put16(4);
    b.out.push_back(0);  // sub-type
    b.out.push_back(0);  // AVI_INDEX_OF_INDEXES
    b.Put32(0);          // entries in use, written at the end
    b.Tag(chunkId.c_str());
    for (int i = 0; i < 3; ++i) b.Put32(0);
    superIndex[stream == kVideo ? 0 : 1] = b.out.size();
    for (size_t i = 0; i < kSuperIndexRoom * 4; ++i) b.Put32(0);
    b.End(at);
  }

  // For audio, scale is the block size and rate the bytes per second, so rate / scale is the
  // sample rate and length counts sample frames.
  void StreamHeader(const char *type, const char *handler, uint32_t scale, uint32_t rate,
                    uint32_t length, uint32_t sampleSize, bool frame) {
    const size_t at = b.Begin("strh");
    b.Tag(type);
    if (handler)
      b.Tag(handler);
    else
      b.Put32(0);
    b.Put32(0);
    b.Put32(0);
    b.Put32(0);
    b.Put32(scale);
    b.Put32(rate);
    b.Put32(0);
    b.Put32(length);
    b.Put32(0);
    b.Put32(0);
    b.Put32(sampleSize);
    b.Put16(0);
    b.Put16(0);
    b.Put16(frame ? uint32_t(shape.width) : 0);
    b.Put16(frame ? uint32_t(shape.height) : 0);
    b.End(at);
  }

  void VideoList() {
    const size_t list = b.BeginList("LIST", "strl");
    // A non-negative videoLengthInHeader replaces the true frame count, giving the reader a wrong
    // claim to refuse.
    const uint32_t length = shape.videoLengthInHeader >= 0 ? uint32_t(shape.videoLengthInHeader)
                                                           : uint32_t(shape.frames);
    StreamHeader("vids", "ZVNR", shape.scale, shape.rate, length, 0, true);
    const size_t format = b.Begin("strf");
    b.Put32(40);
    b.Put32(uint32_t(shape.width));
    b.Put32(uint32_t(shape.height));
    b.Put16(1);
    b.Put16(24);
    b.Tag("ZVNR");
    for (int i = 0; i < 5; ++i) b.Put32(0);
    b.End(format);
    if (shape.openDml) SuperIndex(kVideo, ChunkId(kVideo, "dc"));
    b.End(list);
  }

  void AudioList() {
    const size_t list = b.BeginList("LIST", "strl");
    StreamHeader("auds", nullptr, blockAlign, blockAlign * shape.sampleRate,
                 uint32_t(SyntheticSampleFrames(shape)), blockAlign, false);
    const size_t format = b.Begin("strf");
    b.Put16(shape.extensible ? 0xFFFE : 1);
    b.Put16(shape.channels);
    b.Put32(shape.sampleRate);
    b.Put32(shape.sampleRate * blockAlign);
    b.Put16(blockAlign);
    b.Put16(16);
    if (shape.extensible) {
      // 22 extension bytes: 2 for valid bits, 4 for the channel mask and 16 for the sub-format.
      b.Put16(22);
      b.Put16(16);
      static const uint32_t masks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
      // Channel counts past 8 get a zero mask.
      b.Put32(shape.channels < 9 ? masks[shape.channels] : 0);
      // KSDATAFORMAT_SUBTYPE_PCM
      static const uint8_t pcm[16] = {1,    0, 0, 0,    0, 0,    0x10, 0,
                                      0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
      b.out.insert(b.out.end(), pcm, pcm + 16);
    } else {
      b.Put16(0);
    }
    b.End(format);
    if (shape.openDml) SuperIndex(audioStream, ChunkId(audioStream, "wb"));
    b.End(list);
  }

  // A standard index of the chunks of one stream in one movi list, and its
  // entry in the stream's super index.
  void StandardIndex(int stream, const std::vector<Placed> &placed, size_t movi, uint32_t ticks) {
    const std::string id = ChunkId(stream, stream == kVideo ? "dc" : "wb");
    std::vector<const Placed *> mine;
    for (const Placed &p : placed)
      if (p.id == Id(id)) mine.push_back(&p);
    // A stream with no chunks in this movi list gets neither an index nor a super index entry.
    if (mine.empty()) return;
    const size_t at = b.Begin(("ix" + ChunkId(stream, "").substr(0, 2)).c_str());
    b.Put16(2);
    b.out.push_back(0);
    b.out.push_back(1);  // AVI_INDEX_OF_CHUNKS
    b.Put32(uint32_t(mine.size()));
    b.Tag(id.c_str());
    b.Put64(movi);
    b.Put32(0);
    for (const Placed *p : mine) {
      // Offsets in a standard index point at the payload, 8 past the header, relative to the movi
      // list's type tag.
      b.Put32(uint32_t(p->header + 8 - movi));
      b.Put32(p->bytes);
    }
    b.End(at);
    const int which = stream == kVideo ? 0 : 1;
    // Throws rather than write past the reserved room once all slots are used.
    if (superEntries[which] == kSuperIndexRoom) throw std::runtime_error("too many parts");
    // Each super index entry is 16 bytes: the index's absolute offset, its size including the
    // header, and its duration in ticks.
    const size_t entry = superIndex[which] + 16 * superEntries[which]++;
    b.Patch64(entry, at);
    b.Patch32(entry + 8, uint32_t(b.out.size() - at));
    b.Patch32(entry + 12, ticks);
  }

  void LegacyIndex(const std::vector<Placed> &placed, size_t movi) {
    const size_t at = b.Begin("idx1");
    for (const Placed &p : placed) {
      b.Put32(p.id);
      b.Put32(kKeyFrame);
      // Unlike the standard index, idx1 points at the chunk's header, relative to the movi type
      // tag, and every entry is flagged as a key frame.
      b.Put32(uint32_t(p.header - movi));
      b.Put32(p.bytes);
    }
    b.End(at);
  }

  void Write() {
    const int streams = (shape.video ? 1 : 0) + (shape.audio ? 1 : 0);
    // Audio is stream 1 after video, or stream 0 when there is no video.
    audioStream = shape.audio ? (shape.video ? 1 : 0) : -1;
    blockAlign = uint16_t(2 * shape.channels);
    if (shape.audio) audio = SyntheticAudio(shape);
    const int64_t total = SyntheticSampleFrames(shape);

    const size_t riff = b.BeginList("RIFF", "AVI ");
    const size_t hdrl = b.BeginList("LIST", "hdrl");
    MainHeader(uint32_t(shape.frames), streams);
    if (shape.video) VideoList();
    if (shape.audio) AudioList();
    if (shape.openDml) {
      const size_t odml = b.BeginList("LIST", "odml");
      const size_t dmlh = b.Begin("dmlh");
      b.Put32(shape.dmlhFrames >= 0 ? uint32_t(shape.dmlhFrames) : uint32_t(shape.frames));
      for (int i = 0; i < 61; ++i) b.Put32(0);
      b.End(dmlh);
      b.End(odml);
    }
    b.End(hdrl);

    // The first RIFF: every frame token and, interleaved, the audio of each
    // frame while the budget lasts.
    const size_t movi = b.BeginList("LIST", "movi");
    const size_t moviType = movi + 8;
    std::vector<Placed> placed;
    int64_t audioAt = 0;  // bytes of the audio written
    bool audioFull = !shape.audio;
    for (int32_t i = 0; i < shape.frames; ++i) {
      if (shape.video) {
        const uint8_t token[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)};
        Chunk(ChunkId(kVideo, "dc"), token, 4, &placed);
      }
      if (audioFull) continue;
      // The cumulative audio up to the end of frame i, in whole sample frames. With 48048 sample
      // frames over 30 frames and 4-byte blocks, frame 0 ends at 1601 * 4 = 6404 bytes and frame 1
      // at 3203 * 4 = 12812.
      const int64_t end = total * (i + 1) / shape.frames * blockAlign;
      if (end == audioAt) continue;
      // The first chunk that would pass the budget stops the first RIFF's audio for good. The
      // default file therefore holds 12812 bytes there, since the next end, 19216, exceeds 16384.
      if (shape.openDml && end > shape.firstAudioBytes) {
        audioFull = true;
        continue;
      }
      Chunk(ChunkId(audioStream, "wb"), audio.data() + audioAt, size_t(end - audioAt), &placed);
      audioAt = end;
    }
    // With no frames the loop wrote no audio, so AVI 1.0 takes all of it in one chunk.
    if (shape.frames == 0 && shape.audio && !shape.openDml && !audio.empty()) {
      Chunk(ChunkId(audioStream, "wb"), audio.data(), audio.size(), &placed);
      audioAt = int64_t(audio.size());
    }
    if (shape.openDml) {
      if (shape.video) StandardIndex(kVideo, placed, moviType, uint32_t(shape.frames));
      // Durations are frames for video and the sample frames written so far for audio.
      if (shape.audio) StandardIndex(audioStream, placed, moviType, uint32_t(audioAt / blockAlign));
    }
    b.End(movi);
    // idx1 lists only the first RIFF's chunks.
    LegacyIndex(placed, moviType);
    b.End(riff);

    // The rest of the audio, part after part.
    while (shape.openDml && shape.audio && audioAt < int64_t(audio.size())) {
      const size_t part = b.BeginList("RIFF", "AVIX");
      const size_t partMovi = b.BeginList("LIST", "movi");
      std::vector<Placed> partPlaced;
      int64_t inPart = 0;
      // The chunk limit is rounded down to whole blocks: 8192 stays 8192 with 4-byte blocks, and
      // 1000 becomes 996 with 6-byte ones.
      const int64_t chunkLimit = shape.laterChunkBytes / blockAlign * blockAlign;
      while (audioAt < int64_t(audio.size()) && inPart < shape.partAudioBytes) {
        int64_t take = int64_t(audio.size()) - audioAt;
        if (take > chunkLimit) take = chunkLimit;
        // The last chunk of a part takes only whole blocks of the room left, so a part never
        // exceeds partAudioBytes.
        if (take > shape.partAudioBytes - inPart)
          take = (shape.partAudioBytes - inPart) / blockAlign * blockAlign;
        if (take <= 0) break;
        Chunk(ChunkId(audioStream, "wb"), audio.data() + audioAt, size_t(take), &partPlaced);
        audioAt += take;
        inPart += take;
      }
      StandardIndex(audioStream, partPlaced, partMovi + 8, uint32_t(inPart / blockAlign));
      b.End(partMovi);
      b.End(part);
    }
    for (int which = 0; which < 2; ++which)
      if (superIndex[which]) b.Patch32(superIndex[which] - 20, superEntries[which]);
  }
};

}  // namespace

int64_t SyntheticSampleFrames(const SyntheticAvi &shape) {
  // A sample frame count of -1 follows the video's duration, truncated: 30 frames at 30000/1001
  // and 48000 Hz give 30 * 1001 * 48000 / 30000 = 48048.
  if (shape.sampleFrames >= 0) return shape.sampleFrames;
  return int64_t(shape.frames) * shape.scale * shape.sampleRate / shape.rate;
}

int16_t SyntheticSample(int64_t frame, int channel) {
  // Multiplies the frame number by an odd constant, adds a term per channel, and keeps bits 13 to
  // 28. Neighbouring frames and channels therefore differ; the unsigned 32-bit arithmetic simply
  // wraps.
  const uint32_t mixed = uint32_t(frame) * 2654435761u + uint32_t(channel) * 40503u;
  return int16_t(uint16_t(mixed >> 13));
}

std::vector<uint8_t> SyntheticAudio(const SyntheticAvi &shape) {
  const int64_t frames = SyntheticSampleFrames(shape);
  std::vector<uint8_t> audio;
  audio.reserve(size_t(frames) * 2 * shape.channels);
  // Frame by frame, with the channels in order within each frame and the low byte first.
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < shape.channels; ++c) {
      const uint16_t sample = uint16_t(SyntheticSample(f, c));
      audio.push_back(uint8_t(sample));
      audio.push_back(uint8_t(sample >> 8));
    }
  return audio;
}

std::vector<uint8_t> MakeSyntheticAvi(const SyntheticAvi &shape) {
  Writer writer(shape);
  writer.Write();
  return writer.b.out;
}

size_t FindTag(const std::vector<uint8_t> &bytes, const char *tag, size_t from) {
  // A plain byte scan, so a tag's bytes inside a payload also match; the first hit at or after
  // `from` is returned.
  for (size_t at = from; at + 4 <= bytes.size(); ++at)
    if (std::memcmp(&bytes[at], tag, 4) == 0) return at;
  return SIZE_MAX;
}
