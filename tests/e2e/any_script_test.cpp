// Paths in any script, whatever the ANSI code page (932 here): zvhost serves
// a project whose reference AVI lies in a folder named in Korean with an
// emoji, zvpipe reads that AVI and writes its WAV file there, and both name
// the path as it is named, never with '?' for what the code page lacks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_image.h"
#include "serving_host.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

constexpr int kWidth = 32, kHeight = 24, kFrames = 6, kTestProject = 7;
constexpr DWORD kDone = 0, kUsage = 2;

// Frame `frame` of the served project as zvpipe's --raw-bgr24 sends it: the
// frame image's rows, top row first, without padding.
std::vector<uint8_t> RawBgrFrame(const TestProject &project, int32_t frame) {
  std::vector<uint8_t> image(size_t(TestFrameBytes(project)));
  RenderTestFrame(project, frame, image.data());
  const size_t stride = size_t(FrameRowSize(project.width)), row = size_t(project.width) * 3;
  std::vector<uint8_t> raw;
  for (int32_t y = project.height - 1; y >= 0; --y)
    raw.insert(raw.end(), image.begin() + ptrdiff_t(stride * size_t(y)),
               image.begin() + ptrdiff_t(stride * size_t(y) + row));
  return raw;
}

std::string Text(const std::wstring &file) {
  const std::vector<uint8_t> bytes = FileBytesAt(file);
  return std::string(bytes.begin(), bytes.end());
}

class AnyScript : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 932u) << "the test is meant for the Japanese code page";
    ASSERT_FALSE(CodecRegistered()) << "a run is still registered";
  }
  void TearDown() override {
    for (const std::wstring &file : made_) DeleteFileW(file.c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
      RemoveDirectoryW(folder->c_str());
    RemoveStaleCodecRegistration();
  }

  // A folder of that name in the temporary folder, removed after the test.
  std::wstring Folder(const std::wstring &name) {
    const std::wstring folder = WideFromAnsi(temp_.path()) + L"\\" + name;
    // A folder left by an earlier run of a process with the same id may be
    // there already (the temporary folder is named by process id).
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    folders_.push_back(folder);
    return folder;
  }
  // A file in `folder`, deleted after the test.
  std::wstring File(const std::wstring &folder, const wchar_t *name) {
    made_.push_back(folder + L"\\" + name);
    return made_.back();
  }

  TempFolder temp_;
  std::vector<std::wstring> folders_, made_;
};

struct FolderCase {
  const char *name;
  const wchar_t *folder;
};

// Korean and an emoji (a pair of UTF-16 units) lie outside code page 932,
// and so does an accented letter, which a best-fit conversion would turn into
// another folder's name ("cafe"); Japanese lies inside it and reaches the
// plug-in as it is.
const FolderCase kFolders[] = {
    {"Korean and an emoji", L"\uD55C\uAD6D\uC5B4 \U0001F600"},
    {"an accented letter", L"caf\u00E9"},
    {"Japanese", L"\u52D5\u753B \u30D5\u30A9\u30EB\u30C0"},
};

TEST_F(AnyScript, HostServesAndPipeSendsAProjectInAFolderOfAnyScript) {
  for (const FolderCase &row : kFolders) {
    SCOPED_TRACE(row.name);
    const std::wstring folder = Folder(row.folder);
    HostProject project;
    project.aviInAnyScript = File(folder, L"p.avi");
    project.width = kWidth;
    project.height = kHeight;
    project.frames = kFrames;
    project.audio = true;
    project.testFrames = kTestProject;
    const TestProject served = ServedTestProject(project);
    ServingHost host(project);
    ASSERT_TRUE(host.ready()) << host.log();
    EXPECT_NE(GetFileAttributesW(project.aviInAnyScript.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the plug-in wrote no AVI under the path as named";
    EXPECT_NE(host.log().find("serving the frames of " + Utf8FromWide(project.aviInAnyScript) +
                              " (Ctrl-C stops)"),
              std::string::npos)
        << host.log();

    const std::wstring frames = File(folder, L"frames.raw"), wav = File(folder, L"p.wav"),
                       log = File(folder, L"pipe.log");
    DWORD exitCode = DWORD(-1);
    // A message naming a path names it as it is, in UTF-8 away from a
    // console.
    const std::wstring missing = folder + L"\\missing.avi";
    RunProgramWide(L"zvpipe.exe", L"\"" + missing + L"\" --raw-bgr24", File(folder, L"missing.raw"),
                   log, ScaledWait(120000), &exitCode);
    EXPECT_EQ(exitCode, kUsage) << Text(log);
    EXPECT_NE(Text(log).find("zvpipe: " + Utf8FromWide(missing) + ": cannot be opened"),
              std::string::npos)
        << Text(log);
    RunProgramWide(L"zvpipe.exe",
                   L"\"" + project.aviInAnyScript + L"\" --raw-bgr24 --wav \"" + wav + L"\"",
                   frames, log, ScaledWait(120000), &exitCode);
    const std::string pipeLog = Text(log);
    EXPECT_EQ(exitCode, kDone) << pipeLog;
    EXPECT_NE(pipeLog.find("zvpipe: 32x24 at 30000/1001 fps, bgr24 (raw), 6 frames"),
              std::string::npos)
        << pipeLog;
    const std::vector<uint8_t> sent = FileBytesAt(frames);
    const size_t frameBytes = size_t(kWidth) * 3 * kHeight;
    ASSERT_EQ(sent.size(), frameBytes * kFrames) << pipeLog;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      const std::vector<uint8_t> expected = RawBgrFrame(served, frame);
      EXPECT_EQ(std::memcmp(sent.data() + frameBytes * size_t(frame), expected.data(), frameBytes),
                0)
          << "frame " << frame << " is not the served frame";
    }
    const std::vector<uint8_t> wave = FileBytesAt(wav);
    ASSERT_GT(wave.size(), 44u) << "no WAV file under the path as named";
    EXPECT_EQ(std::memcmp(wave.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wave.data() + 8, "WAVE", 4), 0);

    ASSERT_TRUE(host.stop());
    EXPECT_EQ(host.exitCode(), kDone) << host.log();
  }
}

// A path that the ANSI code page cannot write, and that a short name of its
// folder does not help, never reaches the plug-in with '?' in it: zvhost
// refuses it, names it and says why.
struct RefusedCase {
  const char *name;
  const wchar_t *file;  // in the temporary folder
  const char *why;
};

const RefusedCase kRefused[] = {
    {"a folder without a short name (it does not exist)",
     L"\\\uD55C\uAD6D\uC5B4 \U0001F600 absent\\p.avi", "the folder has no short name"},
    {"a file name in another script", L"\\\uD55C\uAD6D\uC5B4.avi",
     "the code page cannot write the file name"},
};

TEST_F(AnyScript, HostRefusesAPathThePlugInCannotBeGiven) {
  for (const RefusedCase &row : kRefused) {
    SCOPED_TRACE(row.name);
    const std::wstring avi = WideFromAnsi(temp_.path()) + row.file;
    HostProject project;
    project.aviInAnyScript = avi;
    project.width = kWidth;
    project.height = kHeight;
    project.frames = kFrames;
    ServingHost host(project);
    EXPECT_FALSE(host.ready());
    ASSERT_TRUE(host.stop());
    EXPECT_EQ(host.exitCode(), kUsage) << host.log();
    EXPECT_NE(host.log().find("zvhost: the output path " + Utf8FromWide(avi) +
                              " cannot be given to the plug-in"),
              std::string::npos)
        << host.log();
    EXPECT_NE(host.log().find(row.why), std::string::npos) << host.log();
    EXPECT_EQ(host.log().find("writing"), std::string::npos) << host.log();
    EXPECT_EQ(GetFileAttributesW(avi.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

}  // namespace
