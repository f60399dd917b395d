// The reference AVI read back in both forms: AVI 1.0, and AVI 2.0 with its
// audio in several parts; any channel count; and files that are damaged or
// cut short, each refused with its reason and never read past their end.
#include "reference_avi_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synthetic_avi.h"

namespace {

// Tests the reference AVI reader on files built in memory by MakeSyntheticAvi. Each file is read
// through ReadBytes, which hands the reader an exact-size copy and collects its verdict, contents
// and reason into a Read. The first test compares every field, frame token and audio byte with the
// shape that made the file. AudioOf rebuilds the audio from the pieces the reader reports, so a
// lost, repeated or misplaced piece shows. The damage tests locate fields with FindTag, then
// overwrite them with Patched, shorten files with Cut, or reshape them with NestedRec and
// LargeVideoFormat, and check that the reason names the fault.
struct Read {
  bool ok = false;
  ReferenceAviContents avi;
  std::string reason;
};

// Reads from a buffer of exactly the file's size, so that a read past its end
// is one past the allocation.
Read ReadBytes(const std::vector<uint8_t> &file) {
  const std::vector<uint8_t> exact(file);
  const RiffBytes bytes{exact.data(), exact.size()};
  Read read;
  // The declared length is the whole buffer's, so the reader's limit and the allocation's end are
  // the same byte.
  read.ok = ReadReferenceAviContents(RiffSourceOf(&bytes), int64_t(exact.size()), &read.avi,
                                     &read.reason);
  return read;
}

// The audio stream as a reader plays it: its pieces, one after the other.
std::vector<uint8_t> AudioOf(const std::vector<uint8_t> &file, const ReferenceAviContents &avi) {
  std::vector<uint8_t> audio;
  for (const AviAudioPiece &piece : avi.audioPieces) {
    // Widened to 64 bits so that offset plus length cannot wrap before it is compared with the
    // file's size.
    EXPECT_LE(uint64_t(piece.offset) + piece.bytes, file.size());
    audio.insert(audio.end(), file.begin() + piece.offset,
                 file.begin() + piece.offset + piece.bytes);
  }
  return audio;
}

// An AVI 2.0 shape whose audio outgrows the first RIFF at the default sizes: 48048 stereo sample
// frames are 192192 bytes, far over the 16 KiB the first RIFF may hold, so the rest spreads over
// later parts.
SyntheticAvi Long(uint16_t channels, bool extensible) {
  SyntheticAvi shape;
  shape.openDml = true;
  shape.channels = channels;
  shape.extensible = extensible;
  return shape;
}

SyntheticAvi Plain(uint16_t channels) {
  SyntheticAvi shape;
  shape.channels = channels;
  return shape;
}

TEST(ReferenceAviReader, ReadsEveryFrameAndTheAudioOfEveryPart) {
  struct Case {
    const char *name;
    SyntheticAvi shape;
    bool openDml;
    int32_t minParts, maxParts;
  };
  // Odd width and height, and whole frames per second instead of the default 30000/1001: 41 frames
  // at 25 per second give 41 * 44100 / 25 = 72324 sample frames.
  SyntheticAvi odd = Long(2, false);
  odd.width = 67;
  odd.height = 35;
  odd.rate = 25;
  odd.scale = 1;
  odd.frames = 41;
  odd.sampleRate = 44100;
  // AVI 2.0 with video only: no audio goes to later parts, so the file stays a single part.
  SyntheticAvi silent = Long(2, false);
  silent.audio = false;
  const Case cases[] = {
      {"AVI 1.0, stereo", Plain(2), false, 1, 1},
      {"AVI 1.0, 5.1", Plain(6), false, 1, 1},
      {"AVI 2.0, stereo, in parts", Long(2, false), true, 4, 64},
      {"AVI 2.0, 5.1 as WAVEFORMATEXTENSIBLE", Long(6, true), true, 8, 64},
      {"AVI 2.0, 7.1 as WAVEFORMATEXTENSIBLE", Long(8, true), true, 8, 64},
      {"AVI 2.0, odd size and rate", odd, true, 4, 64},
      {"AVI 2.0 without audio", silent, true, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = MakeSyntheticAvi(c.shape);
    const Read read = ReadBytes(file);
    ASSERT_TRUE(read.ok) << read.reason;
    const ReferenceAviContents &avi = read.avi;
    EXPECT_EQ(avi.width, c.shape.width);
    EXPECT_EQ(avi.height, c.shape.height);
    EXPECT_EQ(avi.rate, c.shape.rate);
    EXPECT_EQ(avi.scale, c.shape.scale);
    EXPECT_EQ(avi.openDml, c.openDml);
    EXPECT_GE(avi.parts, c.minParts);
    EXPECT_LE(avi.parts, c.maxParts);
    ASSERT_EQ(avi.frameCount(), c.shape.frames);
    // Each frame token carries its own index, so a frame that is dropped, repeated or reordered
    // fails here.
    for (int32_t i = 0; i < avi.frameCount(); ++i) ASSERT_EQ(avi.tokens[size_t(i)], i);
    ASSERT_EQ(avi.hasAudio(), c.shape.audio);
    if (!c.shape.audio) continue;
    EXPECT_EQ(avi.audio.extensible, c.shape.extensible);
    EXPECT_EQ(avi.audio.channels, c.shape.channels);
    EXPECT_EQ(avi.audio.sampleRate, c.shape.sampleRate);
    EXPECT_EQ(avi.audio.blockAlign, 2 * c.shape.channels);
    EXPECT_EQ(avi.audio.bitsPerSample, 16);
    if (c.shape.extensible) {
      EXPECT_EQ(avi.audio.validBits, 16);
      EXPECT_EQ(avi.audio.channelMask, c.shape.channels == 6 ? 0x3Fu : 0x63Fu);
      EXPECT_EQ(avi.audio.subFormat[0], 1);  // PCM
    }
    const std::vector<uint8_t> expected = SyntheticAudio(c.shape);
    EXPECT_EQ(avi.audioBytes, int64_t(expected.size()));
    EXPECT_TRUE(AudioOf(file, avi) == expected) << "the audio differs from what was written";
  }
}

TEST(ReferenceAviReader, CountsTheFramesThatDmlhDeclares) {
  // An AVI 2.0 file's total is dmlh's: a video stream header that counts
  // otherwise does not decide. Without dmlh the stream header does.
  SyntheticAvi counted = Long(2, false);
  // The video stream header claims 7 frames while dmlh and the 30 tokens agree on 30, and the file
  // is accepted as 30 frames.
  counted.videoLengthInHeader = 7;
  const Read read = ReadBytes(MakeSyntheticAvi(counted));
  ASSERT_TRUE(read.ok) << read.reason;
  EXPECT_EQ(read.avi.frameCount(), 30);

  SyntheticAvi more = Long(2, false);
  more.dmlhFrames = 31;
  const Read refused = ReadBytes(MakeSyntheticAvi(more));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "declares 31 frames but holds 30 frame tokens");

  SyntheticAvi plain = Plain(2);
  // Without dmlh, the stream header's 29 is the claim checked against the tokens.
  plain.videoLengthInHeader = 29;
  const Read plainRefused = ReadBytes(MakeSyntheticAvi(plain));
  EXPECT_FALSE(plainRefused.ok);
  EXPECT_EQ(plainRefused.reason, "declares 29 frames but holds 30 frame tokens");
}

// Writes `value` at `at` of a copy of `file`.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, uint32_t value, int bytes = 4) {
  // Writes the low `bytes` bytes of value, least significant first, as RIFF stores its numbers.
  for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
  return file;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t length) {
  file.resize(length);
  return file;
}

// The first audio chunk turned into a rec list that holds another.
std::vector<uint8_t> NestedRec(std::vector<uint8_t> file) {
  // This is the first audio chunk of the first movi list; its 8-byte header and first 16 payload
  // bytes are overwritten by the two list headers.
  const size_t at = FindTag(file, "01wb", FindTag(file, "movi"));
  const uint32_t size = uint32_t(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16);
  const std::string lists = "LIST____rec LIST____rec ";
  std::copy(lists.begin(), lists.end(), file.begin() + long(at));
  // The outer list keeps the chunk's size, so everything after it stays in place; the inner list
  // starts 12 bytes in and is 12 smaller. For the default file's first audio chunk that gives 6404
  // and 6392.
  file = Patched(file, at + 4, size);
  return Patched(file, at + 16, size - 12);
}

// `bytes` zero bytes more at the end of the video format's payload, with the
// sizes of the chunks and lists around it grown to hold them.
std::vector<uint8_t> LargeVideoFormat(std::vector<uint8_t> file, uint32_t bytes) {
  const size_t format = FindTag(file, "strf");
  // The RIFF at 0, the hdrl list, the first strl list (the video's) and strf itself all contain
  // the inserted bytes; a list's type tag lies 8 bytes past its header.
  const size_t holders[] = {0, FindTag(file, "hdrl") - 8, FindTag(file, "strl") - 8, format};
  // Only the size's two low bytes are read. The video format is 40 bytes, an even count, so there
  // is no pad and it ends at its payload's end.
  const size_t end = format + 8 + (file[format + 4] | file[format + 5] << 8);
  file.insert(file.begin() + long(end), bytes, 0);
  for (const size_t at : holders) {
    const uint32_t size = uint32_t(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 |
                                   uint32_t(file[at + 7]) << 24);
    // Adding 16 << 20 to the 40-byte format makes strf 16777256 bytes, the size the refusal names.
    file = Patched(file, at + 4, size + bytes);
  }
  return file;
}

// Where the last part begins.
size_t LastPart(const std::vector<uint8_t> &file) {
  size_t at = 0, last = 0;
  while ((at = FindTag(file, "AVIX", at + 1)) != SIZE_MAX) last = at - 8;
  return last;
}

TEST(ReferenceAviReader, RefusesDamagedFilesWithTheirReason) {
  const std::vector<uint8_t> good = MakeSyntheticAvi(Long(2, false));
  const std::vector<uint8_t> surround = MakeSyntheticAvi(Long(6, true));
  const size_t audioFormat = FindTag(good, "strf", FindTag(good, "auds")) + 8;
  const size_t audioIndex = FindTag(good, "indx", FindTag(good, "auds")) + 8;
  const size_t extensibleFormat = FindTag(surround, "strf", FindTag(surround, "auds")) + 8;
  const size_t videoFormat = FindTag(good, "strf") + 8;
  const size_t dmlh = FindTag(good, "dmlh");
  // Cutting at `last` leaves the super index entries in the first RIFF pointing at a standard
  // index beyond the end.
  const size_t last = LastPart(good);
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    const char *words;  // in the reason
  };
  // The patched offsets follow the writer's layout. In the video format, +14 is the bit count and
  // +16 the compression tag; in the stream header, +24 from the vids tag is the rate. In the audio
  // format, +2 is channels, +12 block size and +16 the extension's size. In the super index, +4 is
  // entries in use and +24 + 12 the first entry's duration. In dmlh, +4 is its size and +8 its
  // frame count.
  const Case cases[] = {
      {"nothing", {}, "is no AVI file"},
      {"a WAV file", Patched(good, 8, 0x45564157), "is no AVI file"},
      {"real video", Patched(good, videoFormat + 16, 0x34363248),
       "is no reference AVI of a Zelvanoor run (its video is not ZVNR frame tokens)"},
      {"a frame of 32 bits", Patched(good, videoFormat + 14, 32, 2),
       "declares a frame of 64 x 48 at 32 bits, which no run serves"},
      {"no frame rate", Patched(good, FindTag(good, "vids") + 24, 0), "declares no frame rate"},
      {"cut inside the headers", Cut(good, 300),
       "is damaged or cut short (a chunk runs past its end)"},
      {"cut among the frames", Cut(good, FindTag(good, "movi") + 400),
       "is damaged or cut short (a chunk runs past its end)"},
      {"cut inside the last part", Cut(good, last + 100), "runs past the end of the file"},
      {"a later part claiming more than the file", Patched(good, last + 4, uint32_t(good.size())),
       "runs past the end of the file"},
      {"the last part missing", Cut(good, last), "a part is missing or damaged"},
      {"a video format of 16 MiB and more", LargeVideoFormat(good, 16 << 20),
       "has a header chunk of 16777256 bytes, more than any header holds"},
      {"a rec list inside another", NestedRec(good), "is damaged (a rec list lies inside another)"},
      {"dmlh too short", Patched(good, dmlh + 4, 2),
       "has an AVI 2.0 header (dmlh) too short to use"},
      {"dmlh counting more frames", Patched(good, dmlh + 8, 31),
       "declares 31 frames but holds 30 frame tokens"},
      {"a super index with more entries than room", Patched(good, audioIndex + 4, 1000),
       "has a stream index whose entries run past it"},
      {"a super index counting more audio", Patched(good, audioIndex + 24 + 12, 100000),
       "a part is missing or damaged"},
      {"audio of no block size", Patched(good, audioFormat + 12, 0, 2),
       "has an audio stream without a usable format"},
      {"audio of no channels", Patched(good, audioFormat + 2, 0, 2),
       "has an audio stream without a usable format"},
      {"an extensible format whose extension is cut",
       Patched(surround, extensibleFormat + 16, 10, 2),
       "has an audio stream without a usable format"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadBytes(c.file);
    EXPECT_FALSE(read.ok);
    // The test checks only that the reason contains the expected words, so the reader may add
    // detail around them.
    EXPECT_NE(read.reason.find(c.words), std::string::npos) << read.reason;
  }
  // Below the bound a large header is read as any other.
  const Read large = ReadBytes(LargeVideoFormat(good, 1 << 20));
  EXPECT_TRUE(large.ok) << large.reason;
  EXPECT_EQ(large.avi.videoFormat.size(), size_t(40 + (1 << 20)));
}

TEST(ReferenceAviReader, RefusesEveryFileCutShort) {
  // However the file is cut, at a chunk's edge, inside one, or between two
  // parts, what is left is refused: it never passes for a shorter project.
  for (const bool openDml : {false, true}) {
    // Three channels make 6-byte blocks. The first RIFF stops after 1596 bytes of audio, and later
    // chunks of at most 996 bytes fill parts of 3000 (996 * 3 + 12), so the AVI 2.0 file reaches
    // at least three parts.
    SyntheticAvi shape = openDml ? Long(3, false) : Plain(3);
    shape.frames = 9;
    shape.sampleRate = 8000;
    shape.firstAudioBytes = 2000;
    shape.partAudioBytes = 3000;
    shape.laterChunkBytes = 1000;
    const std::vector<uint8_t> file = MakeSyntheticAvi(shape);
    const Read whole = ReadBytes(file);
    ASSERT_TRUE(whole.ok) << whole.reason;
    ASSERT_EQ(whole.avi.parts >= 3, openDml);
    // Every proper prefix, from empty to one byte short, must be refused with some reason.
    for (size_t length = 0; length < file.size(); ++length) {
      const Read read = ReadBytes(Cut(file, length));
      ASSERT_FALSE(read.ok) << "cut to " << length << " of " << file.size() << " bytes";
      ASSERT_FALSE(read.reason.empty());
    }
  }
}

}  // namespace
