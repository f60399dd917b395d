// The guide's check with zvclient, run as a user runs it, in every state a
// user can meet: zvclient says "decoded" only for frames the codec delivered,
// and says in words why it decoded none.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame_image.h"
#include "serving_host.h"
#include "sheet_layout.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

constexpr int kWidth = 32, kHeight = 24, kFrames = 12;
constexpr DWORD kDone = 0, kUsage = 2, kNoRun = 3, kOtherRun = 4;

HostProject Project(const std::string &avi, int frames = kFrames) {
  HostProject project;
  project.avi = avi;
  project.width = kWidth;
  project.height = kHeight;
  project.frames = frames;
  return project;
}

struct ClientResult {
  DWORD exitCode = DWORD(-1);
  std::string output;
};

ClientResult RunClient(const std::string &arguments) {
  ClientResult result;
  if (!RunProgram(ProgramCommand("zvclient.exe") + " " + arguments, ScaledWait(120000),
                  &result.exitCode, &result.output))
    result.output = "zvclient did not end";
  return result;
}

// The guide's check, on both decode paths.
const char *const kPaths[] = {"", " --icdecompress"};

std::string GuideCheck(const std::string &avi) {
  return "\"" + avi + "\" --frames 0,1,last";
}

// The state the guide's check meets, and what zvclient must answer there.
enum class State { kServing, kRunEnded, kHostKilled, kAnotherRunSameShape, kAnotherShape };

struct CheckCase {
  const char *name;
  State state;
  DWORD exitCode;
  const char *says;
};

const CheckCase kCheckCases[] = {
    {"a run serves the file", State::kServing, kDone, "decoded 3 frame(s), 0 failed"},
    {"the run has ended", State::kRunEnded, kNoRun, "no run is serving"},
    {"the host was killed", State::kHostKilled, kNoRun, "no run is serving"},
    {"another run of the same shape serves", State::kAnotherRunSameShape, kOtherRun,
     "written by another run"},
    {"a run of another length serves", State::kAnotherShape, kOtherRun,
     "another run is serving (32x24, 17 frames"},
};

class ClientCheck : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(CodecRegistered()) << "a run is still registered"; }
  void TearDown() override { RemoveStaleCodecRegistration(); }
  std::string avi(const char *name) const { return folder_.file(name); }

  // Makes a reference AVI by a run that has ended.
  void WriteReferenceAvi(const std::string &path) {
    ServingHost host(Project(path));
    ASSERT_TRUE(host.ready()) << host.log();
    ASSERT_TRUE(host.stop());
  }

  TempFolder folder_;
};

TEST_F(ClientCheck, SaysWhyNoFrameCameAndDecodesOnlyWhatCame) {
  for (const CheckCase &row : kCheckCases) {
    SCOPED_TRACE(row.name);
    const std::string file = avi("project.avi");
    std::unique_ptr<ServingHost> host;
    switch (row.state) {
      case State::kServing:
      case State::kHostKilled:
        host = std::make_unique<ServingHost>(Project(file));
        ASSERT_TRUE(host->ready()) << host->log();
        if (row.state == State::kHostKilled) host->kill();
        break;
      case State::kRunEnded:  // no run serves: none of the exchange's objects exist
        WriteReferenceAvi(file);
        break;
      case State::kAnotherRunSameShape:
      case State::kAnotherShape:
        WriteReferenceAvi(file);
        host = std::make_unique<ServingHost>(
            Project(avi("other.avi"), row.state == State::kAnotherShape ? kFrames + 5 : kFrames));
        ASSERT_TRUE(host->ready()) << host->log();
        break;
    }
    for (const char *path : kPaths) {
      SCOPED_TRACE(path);
      const ClientResult result = RunClient(GuideCheck(file) + path);
      EXPECT_EQ(result.exitCode, row.exitCode) << result.output;
      EXPECT_NE(result.output.find(row.says), std::string::npos) << result.output;
      if (row.exitCode != kDone) {
        EXPECT_EQ(result.output.find("decoded"), std::string::npos) << result.output;
      }
    }
    if (host && row.state != State::kHostKilled) {
      ASSERT_TRUE(host->stop());
    }
    host.reset();
    RemoveStaleCodecRegistration();
  }
}

// Every error names the argument or file and says what is wrong in words.
struct MessageCase {
  const char *name;
  std::string arguments;
  DWORD exitCode;
  std::string says;
};

TEST_F(ClientCheck, ErrorsNameTheArgumentAndSayWhatIsWrong) {
  const std::string reference = avi("reference.avi");
  WriteReferenceAvi(reference);
  // A text file under an AVI's name.
  const std::string text = avi("notes.avi");
  FILE *file = std::fopen(text.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("not a RIFF file\n", file);
  std::fclose(file);
  // An AVI whose video is MJPG: the reference AVI with its fourcc changed.
  const std::string mjpg = avi("mjpg.avi");
  {
    FILE *in = std::fopen(reference.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> bytes(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    ASSERT_GT(bytes.size(), 0u);
    int replaced = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
      if (std::memcmp(&bytes[i], "ZVNR", 4) == 0) std::memcpy(&bytes[i], "MJPG", 4), ++replaced;
    ASSERT_GT(replaced, 0);
    FILE *out = std::fopen(mjpg.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
  }
  const MessageCase cases[] = {
      {"help", "--help", kDone, "usage: zvclient"},
      {"unknown option", "\"" + reference + "\" --x", kUsage, "unknown option --x"},
      {"missing value", "\"" + reference + "\" --frames", kUsage, "--frames needs a value"},
      {"unknown format", "\"" + reference + "\" --format YVYU", kUsage,
       "--format YVYU: not a format"},
      {"BMP of YUV", "\"" + reference + "\" --format YV12 --bmp C:\\frames", kUsage,
       "--bmp writes RGB24 frames only"},
      {"no AVI", "--frames 0", kUsage, "no AVI given"},
      {"missing file", "\"" + avi("missing.avi") + "\"", kUsage, "missing.avi: file not found"},
      {"not an AVI", "\"" + text + "\"", kUsage, "notes.avi: not an AVI file"},
      {"not a reference AVI", "\"" + mjpg + "\"", kUsage,
       "mjpg.avi: not a reference AVI: its video is MJPG"},
      {"bad frame list", "\"" + reference + "\" --frames 0,99", kUsage, "--frames 0,99: "},
      {"a value after '='", "\"" + reference + "\" --frames=0,99", kUsage, "--frames 0,99: "},
      {"a switch with a value", "\"" + reference + "\" --verify=yes", kUsage,
       "--verify takes no value"},
      {"a wait that is no number", "\"" + reference + "\" --wait-seconds 1x", kUsage,
       "--wait-seconds wants a whole number from 0 to 86400, not '1x'"},
  };
  for (const MessageCase &row : cases) {
    SCOPED_TRACE(row.name);
    const ClientResult result = RunClient(row.arguments);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.output;
    EXPECT_NE(result.output.find(row.says), std::string::npos) << result.output;
  }
}

// The BMP file's pixels, rows from the top, each `width` * 3 bytes; empty
// unless it is a 24-bit BMP of that size.
std::vector<std::vector<uint8_t>> BmpRows(const std::vector<uint8_t> &file, int32_t width,
                                          int32_t height) {
  std::vector<std::vector<uint8_t>> rows;
  const size_t stride = size_t(width * 3 + 3) / 4 * 4;
  if (file.size() != 54 + stride * size_t(height) || file[0] != 'B' || file[1] != 'M') return rows;
  BITMAPINFOHEADER header;
  std::memcpy(&header, file.data() + 14, sizeof header);
  if (header.biWidth != width || header.biHeight != height || header.biBitCount != 24) return rows;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *row = file.data() + 54 + stride * size_t(height - 1 - y);
    rows.emplace_back(row, row + width * 3);
  }
  return rows;
}

// Every cell of the sheet holds the frame decoded one by one (zvclient's raw
// output, itself checked against the served project), pixel for pixel, under
// a label drawn in the band above it.
struct SheetCase {
  const char *name;
  const char *frames;
  std::vector<int32_t> listed;  // what the list names
  std::vector<int32_t> shown;   // what the sheet must show, in order
};

TEST_F(ClientCheck, SheetShowsTheDecodedFramesUnderTheirNumbers) {
  constexpr int kSheetFrames = 20;
  HostProject project = Project(avi("sheet.avi"), kSheetFrames);
  project.testFrames = 9;
  const TestProject served = ServedTestProject(project);
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();
  std::vector<int32_t> all;
  for (int32_t f = 0; f < kSheetFrames; ++f) all.push_back(f);
  const SheetCase cases[] = {
      {"a few frames", "7,0,last,3", {7, 0, 19, 3}, {7, 0, 19, 3}},
      {"more than 16", "all", all, {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 19}},
  };
  const size_t frameBytes = size_t(FrameImageSize(kWidth, kHeight));
  for (const SheetCase &row : cases) {
    SCOPED_TRACE(row.name);
    const std::string sheet = avi("sheet.bmp"), raw = avi("frames.raw");
    const ClientResult result = RunClient("\"" + project.avi + "\" --frames " + row.frames +
                                          " --sheet \"" + sheet + "\" --raw \"" + raw + "\"");
    ASSERT_EQ(result.exitCode, kDone) << result.output;
    const std::vector<uint8_t> frames = FileBytesAt(WideFromAnsi(raw));
    ASSERT_EQ(frames.size(), frameBytes * row.listed.size());
    const SheetLayout layout = LayOutSheet(int32_t(row.shown.size()), kWidth, kHeight);
    const auto rows = BmpRows(FileBytesAt(WideFromAnsi(sheet)), layout.width, layout.height);
    ASSERT_EQ(rows.size(), size_t(layout.height)) << "not a sheet of " << row.shown.size();
    for (size_t cell = 0; cell < row.shown.size(); ++cell) {
      const int32_t frame = row.shown[cell];
      SCOPED_TRACE("frame " + std::to_string(frame));
      size_t position = 0;
      while (row.listed[position] != frame) ++position;
      const uint8_t *image = frames.data() + frameBytes * position;
      ASSERT_TRUE(IsTestFrame(served, frame, image)) << "the raw frame is not the served one";
      int32_t x = 0, y = 0;
      SheetCellOrigin(layout, int32_t(cell), &x, &y);
      const size_t stride = frameBytes / kHeight;
      int differing = 0;
      for (int32_t r = 0; r < kHeight; ++r) {
        const uint8_t *frameRow = image + stride * size_t(kHeight - 1 - r);
        const uint8_t *sheetRow = rows[size_t(y + kSheetLabelHeight + r)].data() + x * 3;
        differing += std::memcmp(frameRow, sheetRow, size_t(kWidth * 3)) != 0;
      }
      EXPECT_EQ(differing, 0) << "rows of the cell differ from the frame";
      // The label: some pixels of its band differ from the sheet's background
      // (the gap's colour, at the sheet's corner).
      int labelPixels = 0;
      for (int32_t r = y; r < y + kSheetLabelHeight; ++r)
        for (int32_t c = x; c < x + kWidth; ++c)
          labelPixels += std::memcmp(&rows[size_t(r)][size_t(c) * 3], rows[0].data(), 3) != 0;
      EXPECT_GT(labelPixels, 0) << "no label drawn";
    }
  }
  ASSERT_TRUE(host.stop());
}

// A frame the host does not deliver: AVIStreamGetFrame still hands out a
// (black) buffer for it, but zvclient counts it as failed, on both paths, and
// the sheet marks its cell instead of showing black.
TEST_F(ClientCheck, AFrameTheHostDoesNotDeliverIsReportedAsFailed) {
  HostProject project = Project(avi("gap.avi"));
  project.extraArguments = "--null-frame 5";
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();
  const SheetLayout layout = LayOutSheet(3, kWidth, kHeight);
  for (const char *path : kPaths) {
    SCOPED_TRACE(path);
    const std::string sheet = avi("gap.bmp");
    const ClientResult result =
        RunClient("\"" + project.avi + "\" --frames 4,5,6 --sheet \"" + sheet + "\"" + path);
    EXPECT_EQ(result.exitCode, 1u) << result.output;
    EXPECT_NE(result.output.find("frame 5: FAILED ("), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("decoded 2 frame(s), 1 failed"), std::string::npos)
        << result.output;
    const auto rows = BmpRows(FileBytesAt(WideFromAnsi(sheet)), layout.width, layout.height);
    ASSERT_EQ(rows.size(), size_t(layout.height));
    // The middle of the failed cell's picture: neither black nor a frame,
    // but the mark's dark red (B, G, R).
    int32_t x = 0, y = 0;
    SheetCellOrigin(layout, 1, &x, &y);
    const uint8_t *pixel =
        rows[size_t(y + kSheetLabelHeight + kHeight / 2)].data() + (x + kWidth / 4) * 3;
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 96);
  }
  ASSERT_TRUE(host.stop());
}

// A run that ends on the way (here its host dies when asked for frame 10, as
// a crash would) is told once, where it ended: no FAILED line per frame after
// it, and the frames after it are not asked for. A host renders up to two
// frames ahead of an in-order reader, so reading every frame it may die
// while the reader is at 8 or 9; the frames before the end all came.
struct RunEndCase {
  const char *name;
  const char *frames;
  std::vector<int32_t> listed;
  int32_t earliestEnd;
};

TEST_F(ClientCheck, ARunThatEndsOnTheWayIsToldOnceWhereItEnded) {
  constexpr int kLongFrames = 30;
  std::vector<int32_t> all;
  for (int32_t f = 0; f < kLongFrames; ++f) all.push_back(f);
  const RunEndCase cases[] = {
      {"every frame", "all", all, 8},
      {"a few frames", "0,5,10,15,20", {0, 5, 10, 15, 20}, 10},
  };
  const std::string word = u8"zvclient: 【未完了】フレーム ";
  for (const RunEndCase &row : cases) {
    for (const char *path : kPaths) {
      SCOPED_TRACE(std::string(row.name) + path);
      HostProject project = Project(avi("ending.avi"), kLongFrames);
      project.extraArguments = "--die-at-frame 10";
      ServingHost host(project);
      ASSERT_TRUE(host.ready()) << host.log();
      const ClientResult result =
          RunClient("\"" + project.avi + "\" --frames " + row.frames + path);
      EXPECT_EQ(result.exitCode, kNoRun) << result.output;
      EXPECT_EQ(result.output.find("FAILED"), std::string::npos) << result.output;
      // The last line: the word nobody misses, where the run ended, and the
      // rest not asked for (in the user's language; the tests run Japanese).
      const size_t at = result.output.rfind(word);
      ASSERT_NE(at, std::string::npos) << result.output;
      EXPECT_EQ(result.output.find('\n', at), result.output.size() - 1) << "not the last line";
      const int32_t ended = std::atoi(result.output.c_str() + at + word.size());
      EXPECT_GE(ended, row.earliestEnd) << result.output;
      EXPECT_LE(ended, 10) << result.output;
      const auto position = std::find(row.listed.begin(), row.listed.end(), ended);
      ASSERT_NE(position, row.listed.end()) << "ended at a frame not listed";
      const size_t decoded = size_t(position - row.listed.begin());
      const size_t after = row.listed.size() - decoded - 1;
      EXPECT_NE(result.output.find("decoded " + std::to_string(decoded) + " frame(s), 0 failed"),
                std::string::npos)
          << result.output;
      const std::string last = result.output.substr(at);
      EXPECT_NE(
          last.find(u8"の時点で出力が終わっていました。" + std::to_string(row.listed.size()) +
                    u8" フレームのうちデコードできたのは " + std::to_string(decoded) +
                    u8" フレームで、フレーム " + std::to_string(ended) + u8" は届かず、その後の " +
                    std::to_string(after) + u8" フレームは要求していません（終了コード 3）。"),
          std::string::npos)
          << last;
      host.kill();
      RemoveStaleCodecRegistration();
    }
  }
}

// With --sheet alone only the frames the sheet shows are decoded: a frame the
// host refuses but the sheet leaves out costs nothing. With --raw every frame
// is decoded, and that one fails.
TEST_F(ClientCheck, TheSheetDecodesOnlyTheFramesItShows) {
  constexpr int kSheetFrames = 20;  // the sheet shows 0-3, 5-8, 10-13, 15-17 and 19
  HostProject project = Project(avi("shown.avi"), kSheetFrames);
  project.extraArguments = "--null-frame 4";
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();
  struct {
    const char *name;
    std::string more;
    DWORD exitCode;
    const char *says;
  } const cases[] = {
      {"the sheet alone", "", kDone, "decoded 16 frame(s), 0 failed"},
      {"with a raw file", " --raw \"" + avi("all.raw") + "\"", 1u, "decoded 19 frame(s), 1 failed"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const ClientResult result = RunClient("\"" + project.avi + "\" --frames all --sheet \"" +
                                          avi("shown.bmp") + "\"" + row.more);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.output;
    EXPECT_NE(result.output.find(row.says), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("wrote a contact sheet of 16 frame(s)"), std::string::npos)
        << result.output;
  }
  ASSERT_TRUE(host.stop());
}

// An output that cannot be written is told with Windows' reason before any
// frame is decoded, and nothing is decoded.
TEST_F(ClientCheck, AnOutputThatCannotBeWrittenIsToldFirstWithTheReason) {
  const HostProject project = Project(avi("written.avi"));
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();
  const std::string missing = folder_.file("no such folder");
  struct {
    const char *name;
    std::string option;
    std::string named;
  } const cases[] = {
      {"a raw file", " --raw \"" + missing + "\\f.raw\"", missing + "\\f.raw"},
      {"BMP files", " --bmp \"" + missing + "\"", missing},
      {"a sheet", " --sheet \"" + missing + "\\s.bmp\"", missing + "\\s.bmp"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const ClientResult result = RunClient("\"" + project.avi + "\" --frames 0,1" + row.option);
    EXPECT_EQ(result.exitCode, kUsage) << result.output;
    // ERROR_PATH_NOT_FOUND, in Windows' words and by number.
    EXPECT_NE(result.output.find("cannot write " + row.named + ": "), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("(error 3)"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("decod"), std::string::npos) << result.output;
  }
  ASSERT_TRUE(host.stop());
}

// A folder named in Korean with an emoji, under code page 932: zvclient opens
// the AVI there and writes its BMP files, sheet and raw file there.
TEST_F(ClientCheck, OpensAndWritesInAFolderOfAnyScript) {
  ASSERT_EQ(GetACP(), 932u) << "the test is meant for the Japanese code page";
  const HostProject project = Project(avi("any.avi"));
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();
  const std::wstring folder = WideFromAnsi(folder_.path()) + L"\\\uD55C\uAD6D\uC5B4 \U0001F600";
  // A folder left by an earlier run of a process with the same id may be
  // there already (the temporary folder is named by process id).
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring file = folder + L"\\p.avi";
  ASSERT_TRUE(CopyFileW(WideFromAnsi(project.avi).c_str(), file.c_str(), FALSE));
  const std::wstring log = WideFromAnsi(folder_.file("wide.log"));
  DWORD exitCode = DWORD(-1);
  RunProgramWide(L"zvclient.exe",
                 L"\"" + file + L"\" --frames 0,last --bmp \"" + folder + L"\" --sheet \"" +
                     folder + L"\\s.bmp\" --raw \"" + folder + L"\\f.raw\"",
                 log, log, ScaledWait(120000), &exitCode);
  const std::vector<uint8_t> bytes = FileBytesAt(log);
  const std::string output(bytes.begin(), bytes.end());
  EXPECT_EQ(exitCode, kDone) << output;
  for (const wchar_t *name : {L"frame_00000.bmp", L"frame_00011.bmp", L"s.bmp", L"f.raw"})
    EXPECT_NE(GetFileAttributesW((folder + L"\\" + name).c_str()), INVALID_FILE_ATTRIBUTES)
        << Utf8FromWide(name);
  EXPECT_EQ(FileBytesAt(folder + L"\\f.raw").size(), 2 * size_t(FrameImageSize(kWidth, kHeight)));
  // Its output names the file as it is, in UTF-8 away from a console.
  EXPECT_NE(output.find(Utf8FromWide(file)), std::string::npos) << output;
  ASSERT_TRUE(host.stop());
}

}  // namespace
