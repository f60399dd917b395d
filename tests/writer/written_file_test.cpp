// The writer with the platform's AVIFile, its files read back through the
// platform's reading calls.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstring>

#include "avi_readback.h"
#include "box_watcher.h"
#include "fourcc.h"
#include "messages.h"
#include "reference_avi_writer.h"
#include "test_support.h"
#include "write_probe.h"
#include "writer_host.h"

namespace {

const int32_t kBoth = kOutputHasVideo | kOutputHasAudio;

struct FileCase {
  const char *name;
  int32_t flags;
  int32_t frameCount;
  int32_t audioSampleCount;
  HostScript script;
  int32_t result;
};

std::vector<int32_t> Counting(int32_t n) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(i);
  return v;
}

void ExpectVideoStream(const StreamReadback &video, const OutputInfo &project, int32_t chunks) {
  EXPECT_EQ(video.info.fccType, kFourCCVids);
  EXPECT_EQ(video.info.fccHandler, kFourCCZvnr);
  EXPECT_EQ(video.info.dwRate, project.rate);
  EXPECT_EQ(video.info.dwScale, project.scale);
  EXPECT_EQ(video.info.rcFrame.right, project.width);
  EXPECT_EQ(video.info.rcFrame.bottom, project.height);
  ASSERT_EQ(video.format.size(), 40u);
  BITMAPINFOHEADER format;
  std::memcpy(&format, video.format.data(), 40);
  EXPECT_EQ(format.biSize, 40u);
  EXPECT_EQ(format.biWidth, project.width);
  EXPECT_EQ(format.biHeight, project.height);
  EXPECT_EQ(format.biPlanes, 1);
  EXPECT_EQ(format.biBitCount, 24);
  EXPECT_EQ(format.biCompression, kFourCCZvnr);
  EXPECT_EQ(format.biSizeImage, 0u);
  EXPECT_EQ(video.start, 0);
  EXPECT_EQ(Tokens(video), Counting(chunks));
}

void ExpectAudioStream(const StreamReadback &audio, const OutputInfo &project,
                       const std::vector<uint8_t> &expected) {
  EXPECT_EQ(audio.info.fccType, kFourCCAuds);
  // Wine's reader gives the rate in sample frames (1/48000) rather than the
  // stored 4/192000; the stored words are read on the Linux side.
  EXPECT_EQ(uint64_t(audio.info.dwRate), uint64_t(audio.info.dwScale) * project.audioSampleRate);
  EXPECT_EQ(audio.info.dwSampleSize, 4u);
  ASSERT_GE(audio.format.size(), 16u);
  WAVEFORMATEX format = {};
  std::memcpy(&format, audio.format.data(), audio.format.size() < 18 ? audio.format.size() : 18);
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, project.audioSampleRate);
  EXPECT_EQ(format.nAvgBytesPerSec, 4 * project.audioSampleRate);
  EXPECT_EQ(format.nBlockAlign, 4);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(audio.start, 0);
  // All of it, up to the last sample frame the host delivered: a reader that
  // trusts the stored length (Wine's does) must not stop early.
  EXPECT_EQ(audio.length, LONG(expected.size() / 4));
  ASSERT_EQ(audio.data.size(), expected.size());
  EXPECT_TRUE(audio.data == expected) << "audio differs from what the host delivered";
}

TEST(WrittenFile, ReadBackThroughAviFile) {
  const FileCase cases[] = {
      {"both streams, uneven slices", kBoth, 30, 16016, {}, 1},
      {"a short delivery", kBoth, 30, 16016, ShortAt(7, 100), 1},
      {"a short last delivery", kBoth, 30, 16016, ShortAt(29, 100), 1},
      {"nothing delivered for the first slice", kBoth, 10, 4004, ShortAt(0, 1000), 1},
      {"only audio, 2 sample frames over 5 frames", kOutputHasAudio, 5, 2, {}, 1},
      {"only video", kOutputHasVideo, 12, 4004, {}, 1},
      {"audio sample count 0", kBoth, 6, 0, {}, 1},
      {"frame count 0", kBoth, 0, 16016, {}, 1},
      {"abort at frame 4", kBoth, 30, 16016, AbortAt(4), 0},
  };
  for (const FileCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.file("ref.avi");
    WriterHost host(DemoOutput(c.flags, c.frameCount, c.audioSampleCount, path.c_str()), c.script);
    BoxWatcher boxes;
    ASSERT_EQ(WriteReferenceAvi(host.info()), c.result);
    EXPECT_TRUE(boxes.finish().empty());
    const int32_t framesWritten =
        c.script.abortAtFrame >= 0 ? c.script.abortAtFrame : (c.frameCount > 0 ? c.frameCount : 0);

    const AviReadback file = ReadAvi(path);
    ASSERT_TRUE(file.opened);
    const bool video = (c.flags & kOutputHasVideo) != 0;
    const bool audio = (c.flags & kOutputHasAudio) != 0;
    ASSERT_EQ(file.streams.size(), size_t(video) + size_t(audio));
    if (video) ExpectVideoStream(file.streams[0], *host.info(), framesWritten);
    if (audio) ExpectAudioStream(file.streams[video ? 1 : 0], *host.info(), host.ExpectedAudio());
    // Nothing of the writer stays open.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
  }
}

// Without streams the file is still created (what it holds is AVIFile's).
TEST(WrittenFile, NoStreamsStillCreatesTheFile) {
  TempFolder folder;
  const std::string path = folder.file("none.avi");
  WriterHost host(DemoOutput(0, 4, 16016, path.c_str()), {});
  BoxWatcher boxes;
  EXPECT_EQ(WriteReferenceAvi(host.info()), 1);
  EXPECT_TRUE(boxes.finish().empty());
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(host.abortCalls(), 4);
  EXPECT_EQ(host.progressCalls(), 4);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

struct FailureCase {
  const char *name;
  bool uncreatablePath;
  HostScript script;
  // The reason line, after "理由: "; null: the system's words for a path
  // that is not there.
  const wchar_t *reason;
};

// "存在しない" (not there) in code page 932, as a Japanese host passes it.
const char kMissingFolder932[] = "\x91\xb6\x8d\xdd\x82\xb5\x82\xc8\x82\xa2";

// Each failure shows the one box with its text, the path as the user wrote it
// and why, and ends with 0; the file, where one was created, is closed.
TEST(WrittenFile, FailuresShowOneBox) {
  const FailureCase cases[] = {
      {"a path that cannot be created", true, {}, nullptr},
      {"a null audio buffer with a count", false, NullAt(2),
       L"ホストから音声のデータが渡されませんでした。"},
      {"a delivered count whose byte count needs more than 32 bits", false, Delivering(0x20000000),
       L"プロジェクトが AVI ファイルで表せる範囲を超えています（フレーム数が多すぎるか、"
       L"音声のレートが高すぎます）。ガイドの「制限事項」をご覧ください。"},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = c.uncreatablePath
                                 ? folder.file(std::string(kMissingFolder932) + "\\ref.avi")
                                 : folder.file("ref.avi");
    WriterHost host(DemoOutput(kBoth, 5, 8008, path.c_str()), c.script);
    BoxWatcher boxes;
    EXPECT_EQ(WriteReferenceAvi(host.info()), 0);
    const std::vector<BoxSeen> seen = boxes.finish();
    ASSERT_EQ(seen.size(), 1u);
    const std::wstring reason = c.reason ? c.reason : SystemReason(S_OK, ERROR_PATH_NOT_FOUND);
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(seen[0].wideText, L"AVIファイルの作成に失敗しました。\nファイル: " +
                                    FromCodePage932(path) + L"\n理由: " + reason);
    if (c.uncreatablePath) {
      EXPECT_NE(FromCodePage932(path).find(L"\\存在しない\\ref.avi"), std::wstring::npos);
    } else {
      EXPECT_TRUE(DeleteFileA(path.c_str()));
    }
  }
}

// A Japanese folder name in the host's code page is the folder the file goes
// into: the path is widened once and opened as such.
TEST(WrittenFile, PathInTheHostsCodePageIsTheFileWritten) {
  TempFolder folder;
  // "動画" (video) in code page 932.
  const std::string sub = folder.file("\x93\xae\x89\xe6");
  const std::wstring wideSub = FromCodePage932(sub);
  ASSERT_TRUE(CreateDirectoryW(wideSub.c_str(), nullptr));
  const std::string path = sub + "\\ref.avi";
  WriterHost host(DemoOutput(kBoth, 3, 8008, path.c_str()), {});
  BoxWatcher boxes;
  EXPECT_EQ(WriteReferenceAvi(host.info()), 1);
  EXPECT_TRUE(boxes.finish().empty());
  const std::wstring widePath = wideSub + L"\\ref.avi";
  EXPECT_NE(GetFileAttributesW(widePath.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadAvi(path).streams.size(), 2u);
  EXPECT_TRUE(DeleteFileW(widePath.c_str()));
  EXPECT_TRUE(RemoveDirectoryW(wideSub.c_str()));
}

// The reason a box gives for a file that cannot be opened, found by opening
// it as the writer would; the folder is left as it was.
TEST(WrittenFile, ProbeNamesWhyAPathCannotBeWritten) {
  TempFolder folder;
  const std::wstring base = FromCodePage932(folder.path());
  const std::wstring existing = base + L"\\existing.avi";
  const std::wstring held = base + L"\\held.avi";
  for (const std::wstring &path : {existing, held}) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "kept", 4, &written, nullptr);
    CloseHandle(file);
  }
  // Another program holds this one and lets nobody write.
  const HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const struct {
    const char *name;
    std::wstring path;
    DWORD error;
    bool existsAfter;
  } cases[] = {
      {"a folder that is not there", base + L"\\存在しない\\ref.avi", ERROR_PATH_NOT_FOUND, false},
      {"a new file", base + L"\\한국어 😀.avi", 0, false},
      {"an existing file", existing, 0, true},
      {"a file another program holds", held, ERROR_SHARING_VIOLATION, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WhyNotWritable(c.path.c_str()), c.error);
    EXPECT_EQ(GetFileAttributesW(c.path.c_str()) != INVALID_FILE_ATTRIBUTES, c.existsAfter);
  }
  CloseHandle(holder);
  for (const std::wstring &path : {existing, held}) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    char data[8] = {};
    DWORD read = 0;
    ReadFile(file, data, sizeof data, &read, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(data, read), "kept") << "the probe changed a file";
    EXPECT_TRUE(DeleteFileW(path.c_str()));
  }
}

}  // namespace
