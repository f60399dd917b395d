// Projects too long for AVI 1.0, written in the OpenDML form with limits of a
// few MiB, so that every part of a long file shows in a small one: the file
// walked through its own indexes, read back through AVIFile, its every frame
// decoded through the codec while a run serves, and the box of a disk too
// small.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <algorithm>
#include <cstring>

#include "audio_rules.h"
#include "avi_file_plan.h"
#include "avi_limits.h"
#include "avi_readback.h"
#include "box_watcher.h"
#include "demo_project.h"
#include "file_calls.h"
#include "fourcc.h"
#include "little_endian.h"
#include "messages.h"
#include "odml_walk.h"
#include "reference_avi_reader.h"
#include "reference_avi_writer.h"
#include "riff_chunks.h"
#include "serving_host.h"
#include "test_frames.h"
#include "test_support.h"
#include "writer_host.h"

namespace {

const int32_t kBoth = kOutputHasVideo | kOutputHasAudio;

// RIFFs of 2 MiB, audio chunks of 64 KiB, and AVI 1.0 up to 4 MiB.
constexpr AviLimits kSmallLimits = {int64_t(4) << 20, int64_t(2) << 20, int64_t(64) << 10};

// Puts the small limits in for one test, and the plug-in's own back after it.
class SmallLimits {
 public:
  SmallLimits() { aviLimits = kSmallLimits; }
  ~SmallLimits() {
    aviLimits = kDefaultAviLimits;
    fileCalls = PlatformFileCalls();
  }
};

OutputInfo Project(int32_t flags, int channels, uint32_t sampleRate, int32_t frames,
                   const char *path, int32_t samples = -1) {
  OutputInfo info = DemoOutput(flags, frames, 0, path);
  info.audioChannels = uint32_t(channels);
  info.audioBlockSize = uint32_t(2 * channels);
  info.audioSampleRate = sampleRate;
  info.audioSampleCount =
      samples >= 0 ? samples : int32_t(int64_t(frames) * info.scale * sampleRate / info.rate);
  return info;
}

std::vector<int32_t> Counting(int32_t n) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(i);
  return v;
}

std::vector<int32_t> TokensOf(const std::vector<uint8_t> &file,
                              const std::vector<WalkedChunk> &chunks) {
  std::vector<int32_t> tokens;
  for (const WalkedChunk &c : chunks) {
    int32_t token = -1;
    if (c.size == 4) std::memcpy(&token, file.data() + c.data, 4);
    tokens.push_back(token);
  }
  return tokens;
}

// The audio of the first `frames` frames as the long form holds it: every
// slice in full at its own place, the host's samples as far as it delivered
// them (never more than asked) and silence after.
std::vector<uint8_t> ExpectedLongAudio(const WriterHost &host, int32_t frames) {
  const OutputInfo &info = *const_cast<WriterHost &>(host).info();
  const int channels = int(info.audioChannels);
  const size_t block = info.audioBlockSize;
  std::vector<uint8_t> audio(
      size_t(AudioSliceBound(info.audioSampleCount, frames, info.frameCount)) * block, 0);
  for (const WriterHost::Delivery &d : host.deliveries()) {
    int32_t frame = 0;
    while (frame < frames &&
           AudioSliceBound(info.audioSampleCount, frame, info.frameCount) != d.start)
      ++frame;
    if (frame == frames) continue;
    const int32_t asked =
        AudioSliceBound(info.audioSampleCount, frame + 1, info.frameCount) - d.start;
    const int32_t n = std::min(d.count, asked);
    std::vector<int16_t> pcm(size_t(n) * channels);
    RenderDemoAudio(d.start, n, channels, info.audioSampleRate, pcm.data());
    std::memcpy(audio.data() + size_t(d.start) * block, pcm.data(), size_t(n) * block);
  }
  return audio;
}

bool IsPrefix(const std::vector<uint8_t> &part, const std::vector<uint8_t> &whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

const WalkedStream *StreamOf(const OdmlWalk &walk, uint32_t type) {
  for (const WalkedStream &s : walk.streams)
    if (s.type == type) return &s;
  return nullptr;
}

struct LongCase {
  const char *name;
  int32_t flags;
  int channels;
  uint32_t sampleRate;
  int32_t frames;
  int32_t samples;  // -1: as long as the video
  HostScript script;
  int32_t result;
  size_t leastRiffs;
};

TEST(LongFile, EveryPartReadsBackWhole) {
  const LongCase cases[] = {
      {"stereo", kBoth, 2, 48000, 1800, -1, {}, 1, 5},
      {"5.1", kBoth, 6, 48000, 600, -1, {}, 1, 5},
      {"7.1 at 96 kHz", kBoth, 8, 96000, 150, -1, {}, 1, 3},
      {"only audio, 5.1", kOutputHasAudio, 6, 48000, 600, -1, {}, 1, 5},
      {"slices longer than a chunk and a RIFF", kBoth, 2, 48000, 4, 3000000, {}, 1, 5},
      {"a short delivery after the spill", kBoth, 6, 48000, 600, -1, ShortAt(300, 1000), 1, 5},
      {"a short delivery in the first RIFF", kBoth, 6, 48000, 600, -1, ShortAt(3, 1601), 1, 5},
      {"deliveries longer than asked", kBoth, 6, 48000, 600, -1, Delivering(5000), 1, 5},
      {"abort after the spill", kBoth, 6, 48000, 600, -1, AbortAt(400), 0, 3},
      {"abort in the first RIFF", kBoth, 6, 48000, 600, -1, AbortAt(30), 0, 1},
  };
  for (const LongCase &c : cases) {
    SCOPED_TRACE(c.name);
    SmallLimits limits;
    TempFolder folder;
    const std::string path = folder.file("long.avi");
    WriterHost host(Project(c.flags, c.channels, c.sampleRate, c.frames, path.c_str(), c.samples),
                    c.script);
    const AviFilePlan plan = PlanReferenceAvi(*host.info(), RunIdentity());
    ASSERT_EQ(plan.form, AviForm::kOpenDml);
    BoxWatcher boxes;
    ASSERT_EQ(WriteReferenceAvi(host.info()), c.result);
    EXPECT_TRUE(boxes.finish().empty());
    const int32_t written = c.script.abortAtFrame >= 0 ? c.script.abortAtFrame : c.frames;
    const bool video = (c.flags & kOutputHasVideo) != 0;

    const std::vector<uint8_t> file = ReadWholeFile(path);
    if (c.result == 1) {
      EXPECT_EQ(int64_t(file.size()), plan.bytes) << "the plan is the file";
    }
    const OdmlWalk walk = WalkOdml(file);
    ASSERT_EQ(walk.fault, "");
    ASSERT_GE(walk.riffs.size(), c.leastRiffs);
    for (size_t i = 0; i < walk.riffs.size(); ++i) {
      EXPECT_EQ(walk.riffs[i].type, i == 0 ? kFourCCAvi : MakeFourCC('A', 'V', 'I', 'X'));
      EXPECT_LE(walk.riffs[i].bytes, kSmallLimits.riffBytes);
    }
    ASSERT_EQ(walk.streams.size(), size_t(video) + 1);

    if (video) {
      const WalkedStream &v = *StreamOf(walk, kFourCCVids);
      EXPECT_EQ(walk.mainFrames, uint32_t(written));
      EXPECT_EQ(walk.grandFrames, uint32_t(written));
      EXPECT_EQ(v.length, uint32_t(written));
      EXPECT_EQ(v.superDuration, uint64_t(written));
      EXPECT_EQ(TokensOf(file, v.chunks), Counting(written));
      // Every token chunk lies in the first RIFF, where readers of AVI 1.0 look.
      for (const WalkedChunk &chunk : v.chunks) ASSERT_LT(chunk.data, walk.riffs[0].bytes);
      EXPECT_EQ(TokensOf(file, OldIndexChunks(walk, MakeFourCC('0', '0', 'd', 'c'))),
                Counting(written));
    }

    const WalkedStream &a = *StreamOf(walk, kFourCCAuds);
    const std::vector<uint8_t> expected = ExpectedLongAudio(host, written);
    const uint32_t block = host.info()->audioBlockSize;
    EXPECT_EQ(a.scale, block);
    EXPECT_EQ(a.rate, block * c.sampleRate);
    EXPECT_EQ(a.sampleSize, block);
    ASSERT_GE(a.format.size(), 16u);
    EXPECT_EQ(ReadLe16(a.format.data() + 2), uint16_t(c.channels));
    EXPECT_EQ(a.superDuration, uint64_t(expected.size() / block));
    EXPECT_TRUE(Payloads(file, a.chunks) == expected) << "the audio differs from the host's";
    // Readers of AVI 1.0 find the first RIFF's audio, and a length that ends there.
    const std::vector<uint8_t> firstRiffAudio =
        Payloads(file, OldIndexChunks(walk, MakeFourCC('0', video ? '1' : '0', 'w', 'b')));
    EXPECT_FALSE(firstRiffAudio.empty());
    EXPECT_TRUE(IsPrefix(firstRiffAudio, expected));
    EXPECT_EQ(a.length, uint32_t(firstRiffAudio.size() / block));

    // The project's own reader of both forms (which wants token video) finds
    // every frame and every part.
    if (video) {
      const RiffBytes bytes{file.data(), file.size()};
      ReferenceAviContents contents;
      std::string reason;
      ASSERT_TRUE(
          ReadReferenceAviContents(RiffSourceOf(&bytes), int64_t(file.size()), &contents, &reason))
          << reason;
      EXPECT_TRUE(contents.openDml);
      EXPECT_EQ(size_t(contents.parts), walk.riffs.size());
      EXPECT_EQ(contents.audio.channels, uint16_t(c.channels));
      EXPECT_EQ(contents.audioBytes, int64_t(expected.size()));
      std::vector<WalkedChunk> pieces;
      for (const AviAudioPiece &p : contents.audioPieces) pieces.push_back({p.offset, p.bytes});
      EXPECT_TRUE(Payloads(file, pieces) == expected) << "the reader's audio differs";
      EXPECT_EQ(contents.tokens, Counting(written));
    }
    EXPECT_TRUE(DeleteFileA(path.c_str()));
  }
}

// What the plug-in's own limits decide, at the lengths the guide names.
TEST(LongFile, FormFollowsTheLength) {
  const struct {
    const char *name;
    int channels;
    int32_t minutes;
    AviForm form;
  } cases[] = {
      {"3 h of stereo", 2, 180, AviForm::kAvi1},
      {"3 h 30 min of stereo", 2, 210, AviForm::kOpenDml},
      {"1 h of 5.1", 6, 60, AviForm::kAvi1},
      {"1 h 30 min of 5.1", 6, 90, AviForm::kOpenDml},
      {"12 h of 7.1", 8, 12 * 60, AviForm::kOpenDml},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t frames = int32_t(int64_t(c.minutes) * 60 * 30000 / 1001);
    const OutputInfo info = Project(kBoth, c.channels, 48000, frames, "x.avi");
    const AviFilePlan plan = PlanReferenceAvi(info, RunIdentity());
    EXPECT_EQ(plan.form, c.form);
    const int64_t audioBytes = int64_t(info.audioSampleCount) * info.audioBlockSize;
    EXPECT_GT(plan.bytes, audioBytes);
    EXPECT_LT(plan.bytes, audioBytes + audioBytes / 50 + (int64_t(1) << 20));
  }
  // More frames than the first RIFF can index: no form holds them.
  const OutputInfo tooMany = Project(kBoth, 2, 48000, 40000000, "x.avi", 200000000);
  EXPECT_EQ(PlanReferenceAvi(tooMany, RunIdentity()).form, AviForm::kTooLarge);
}

// The free space as the test says it is.
int64_t testFree;
bool TestFree(const wchar_t *, int64_t *bytes) {
  *bytes = testFree;
  return true;
}

void WriteText(const std::string &path, const char *text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text, DWORD(std::strlen(text)), &written, nullptr);
  CloseHandle(file);
}

// Nothing is written to a disk without room for the whole file: one box
// names the path and both figures, and a file already there stays as it was.
// The room of that file counts, since the new one replaces it.
TEST(LongFile, NoRoomOnDiskWritesNothing) {
  SmallLimits limits;
  fileCalls.freeBytes = TestFree;
  TempFolder folder;
  const std::string path = folder.file("long.avi");
  WriterHost host(Project(kBoth, 6, 48000, 600, path.c_str()), {});
  const int64_t needed = PlanReferenceAvi(*host.info(), RunIdentity()).bytes;
  for (const AviForm form : {AviForm::kOpenDml, AviForm::kAvi1}) {
    SCOPED_TRACE(form == AviForm::kAvi1 ? "AVI 1.0" : "OpenDML");
    if (form == AviForm::kAvi1) aviLimits.avi1FileBytes = kAviFileLimit;
    WriteText(path, "kept");
    const int64_t neededHere = PlanReferenceAvi(*host.info(), RunIdentity()).bytes;
    // Five bytes short, with the four of the file it would replace.
    testFree = neededHere - 9;
    BoxWatcher boxes;
    EXPECT_EQ(WriteReferenceAvi(host.info()), 0);
    const std::vector<BoxSeen> seen = boxes.finish();
    ASSERT_EQ(seen.size(), 1u);
    Warning warning;
    warning.cause = Cause::kNoRoomOnDisk;
    warning.file = FromCodePage932(path);
    warning.bytesNeeded = neededHere;
    warning.bytesFree = neededHere - 5;
    EXPECT_EQ(seen[0].wideText, UserWarningText(warning));
    EXPECT_NE(seen[0].wideText.find(FromCodePage932(path)), std::wstring::npos);
    EXPECT_EQ(host.abortCalls(), 0);
    EXPECT_EQ(ReadWholeFile(path), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  }
  // Room enough once the file it replaces is counted.
  aviLimits = kSmallLimits;
  testFree = needed - 2;
  BoxWatcher boxes;
  EXPECT_EQ(WriteReferenceAvi(host.info()), 1);
  EXPECT_TRUE(boxes.finish().empty());
  EXPECT_EQ(int64_t(ReadWholeFile(path).size()), needed);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Writes fail once this many bytes have gone to the file.
int64_t bytesBeforeFull;
bool WriteUntilFull(HANDLE file, int64_t offset, const void *data, uint32_t bytes) {
  if (int64_t(bytes) > bytesBeforeFull) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  bytesBeforeFull -= bytes;
  return PlatformFileCalls().writeAt(file, offset, data, bytes);
}

// A write that fails shows one box with the system's reason, and the part
// written is not left behind as if it were a reference AVI.
TEST(LongFile, FailedWriteLeavesNoFile) {
  for (const int64_t allowed : {int64_t(0), int64_t(3) << 20, int64_t(7) << 20}) {
    SCOPED_TRACE(allowed);
    SmallLimits limits;
    fileCalls.writeAt = WriteUntilFull;
    bytesBeforeFull = allowed;
    TempFolder folder;
    const std::string path = folder.file("long.avi");
    WriterHost host(Project(kBoth, 6, 48000, 600, path.c_str()), {});
    BoxWatcher boxes;
    EXPECT_EQ(WriteReferenceAvi(host.info()), 0);
    const std::vector<BoxSeen> seen = boxes.finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wideText, L"AVIファイルの作成に失敗しました。\nファイル: " +
                                    FromCodePage932(path) + L"\n理由: " +
                                    SystemReason(S_OK, ERROR_DISK_FULL));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// A null buffer with a count, far into the file: the same box as the AVI 1.0
// form gives, and no file.
TEST(LongFile, AudioWithoutDataLeavesNoFile) {
  SmallLimits limits;
  TempFolder folder;
  const std::string path = folder.file("long.avi");
  WriterHost host(Project(kBoth, 6, 48000, 600, path.c_str()), NullAt(500));
  BoxWatcher boxes;
  EXPECT_EQ(WriteReferenceAvi(host.info()), 0);
  const std::vector<BoxSeen> seen = boxes.finish();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wideText, L"AVIファイルの作成に失敗しました。\nファイル: " +
                                  FromCodePage932(path) +
                                  L"\n理由: ホストから音声のデータが渡されませんでした。");
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(host.abortCalls(), 501);
}

// Readers of AVI 1.0 (the platform's AVIFile) see every frame of the long
// form, and the audio of its first RIFF.
TEST(LongFile, AviFileSeesEveryFrame) {
  SmallLimits limits;
  TempFolder folder;
  const std::string path = folder.file("long.avi");
  WriterHost host(Project(kBoth, 6, 48000, 600, path.c_str()), {});
  ASSERT_EQ(WriteReferenceAvi(host.info()), 1);
  const std::vector<uint8_t> file = ReadWholeFile(path);
  const OdmlWalk walk = WalkOdml(file);
  const std::vector<uint8_t> firstRiffAudio =
      Payloads(file, OldIndexChunks(walk, MakeFourCC('0', '1', 'w', 'b')));
  const std::vector<uint8_t> expected = ExpectedLongAudio(host, 600);

  const AviReadback read = ReadAvi(path);
  ASSERT_TRUE(read.opened);
  ASSERT_EQ(read.streams.size(), 2u);
  EXPECT_EQ(read.streams[0].length, 600);
  EXPECT_EQ(Tokens(read.streams[0]), Counting(600));
  EXPECT_EQ(read.streams[1].length, LONG(firstRiffAudio.size() / 12));
  EXPECT_TRUE(read.streams[1].data == firstRiffAudio);
  EXPECT_TRUE(IsPrefix(read.streams[1].data, expected));
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Every frame of a long file through AVIFile and the codec, while a run of the
// same project serves: the file names that run, as the run's own file does.
TEST(LongFile, EveryFrameThroughTheCodec) {
  SmallLimits limits;
  TempFolder folder;
  HostProject served;
  served.avi = folder.file("served.avi");
  served.frames = 600;
  served.testFrames = 31;
  ServingHost host(served);
  ASSERT_TRUE(host.ready());
  const AviReadback servedFile = ReadAvi(served.avi);
  ASSERT_FALSE(servedFile.streams.empty());
  const RunIdentity identity =
      IdentityInFormat(servedFile.streams[0].format.data(), servedFile.streams[0].format.size());
  ASSERT_TRUE(identity.stated());

  const std::string path = folder.file("long.avi");
  WriterHost writer(Project(kBoth, 6, 48000, served.frames, path.c_str()), {});
  writer.info()->width = served.width;
  writer.info()->height = served.height;
  ASSERT_EQ(WriteReferenceAvi(writer.info(), identity), 1);
  ASSERT_GE(WalkOdml(ReadWholeFile(path)).riffs.size(), 3u);

  const TestProject project = ServedTestProject(served);
  AVIFileInit();
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), 0);
  EXPECT_EQ(AVIStreamLength(stream), served.frames);
  BITMAPINFOHEADER wanted = {};
  wanted.biSize = sizeof wanted;
  wanted.biWidth = served.width;
  wanted.biHeight = served.height;
  wanted.biPlanes = 1;
  wanted.biBitCount = 24;
  wanted.biCompression = BI_RGB;
  PGETFRAME frames = AVIStreamGetFrameOpen(stream, &wanted);
  ASSERT_NE(frames, nullptr);
  int32_t right = 0;
  for (int32_t frame = 0; frame < served.frames; ++frame) {
    const auto *packed = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(frames, frame));
    if (packed &&
        IsTestFrame(project, frame, reinterpret_cast<const uint8_t *>(packed) + packed->biSize))
      ++right;
    else
      ADD_FAILURE() << "frame " << frame;
  }
  EXPECT_EQ(right, served.frames);
  AVIStreamGetFrameClose(frames);
  AVIStreamRelease(stream);
  AVIFileExit();
  EXPECT_TRUE(host.stop());
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

}  // namespace
