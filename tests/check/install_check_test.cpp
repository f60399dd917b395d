// zvcheck on installs broken the ways users break them: each case lays out
// an install as the setup program leaves it (the codecs in a folder with a
// space, named by short paths in the driver list, the plug-in in a host
// folder, the setup's record of that folder), breaks one thing, and reads the
// check's diagnosis and exit status. The live test runs where it can.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serving_host.h"
#include "test_support.h"

namespace {

constexpr int kOwnBits = int(sizeof(void *) * 8);
constexpr int kOtherBits = kOwnBits == 64 ? 32 : 64;
const char kDrivers[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
const char kEntry[] = "vidc.ZVNR";

// The shipped names of a bitness's plug-in and codec.
std::string PluginName(int bits) {
  return bits == 64 ? "zelvanoor64.zvo" : "zelvanoor.zvo";
}
std::string CodecName(int bits) {
  return bits == 64 ? "Zelvanoor64.vcm" : "Zelvanoor.vcm";
}

REGSAM ViewOf(int bits) {
  return bits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// Whether a test made the driver list of a view, which a prefix without
// programs of that bitness lacks (the setup program makes it as it writes).
bool madeList[2];

void SetEntry(int bits, const std::string &value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDrivers, 0, nullptr, 0,
                            KEY_SET_VALUE | ViewOf(bits), nullptr, &key, &disposition),
            0);
  if (disposition == REG_CREATED_NEW_KEY) madeList[bits == 64 ? 0 : 1] = true;
  RegSetValueExA(key, kEntry, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                 DWORD(value.size() + 1));
  RegCloseKey(key);
}

void DeleteListsMade() {
  for (int bits : {64, 32}) {
    if (!madeList[bits == 64 ? 0 : 1]) continue;
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_ALL_ACCESS | ViewOf(bits), &parent) == 0) {
      RegDeleteKeyA(parent, "Drivers32");
      RegCloseKey(parent);
    }
    madeList[bits == 64 ? 0 : 1] = false;
  }
}

void DeleteEntry(int bits) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDrivers, 0, KEY_SET_VALUE | ViewOf(bits), &key) != 0)
    return;
  RegDeleteValueA(key, kEntry);
  RegCloseKey(key);
}

// The setup program's record, in the 64-bit view where there is one.
void SetRecord(const std::string &folder, int bits) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zelvanoor", 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            0);
  const std::string bitsText = std::to_string(bits);
  RegSetValueExA(key, "PluginFolder", 0, REG_SZ, reinterpret_cast<const BYTE *>(folder.c_str()),
                 DWORD(folder.size() + 1));
  RegSetValueExA(key, "PluginBits", 0, REG_SZ, reinterpret_cast<const BYTE *>(bitsText.c_str()),
                 DWORD(bitsText.size() + 1));
  RegCloseKey(key);
}

void DeleteRecord() {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                    &software) != 0)
    return;
  RegDeleteKeyA(software, "Zelvanoor");
  RegCloseKey(software);
}

// As the setup program names a codec: its folder's short form and the
// file's own name, by which the plug-in knows an installed codec.
std::string ShortPath(const std::string &path) {
  const size_t slash = path.find_last_of('\\');
  char folder[MAX_PATH] = {};
  GetShortPathNameA(path.substr(0, slash).c_str(), folder, MAX_PATH);
  return folder + path.substr(slash);
}

// The first bytes of a program file of that bitness: enough for anything
// that reads its PE header, and nothing that loads.
void WriteProgramStub(const std::string &path, int bits) {
  std::vector<char> bytes(512, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[60] = 64;  // the PE header's offset
  bytes[64] = 'P';
  bytes[65] = 'E';
  const WORD machine = bits == 64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
  bytes[68] = char(machine & 0xFF);
  bytes[69] = char(machine >> 8);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

enum class Break {
  kNothing,
  kEntryMissing,        // the own view's entry deleted
  kFileMissing,         // the codec file deleted
  kWrongBitness,        // the own view names the other bitness's codec
  kPathWithSpace,       // the entry names the long path, with its space
  kOtherPluginToo,      // the other bitness's plug-in beside ours in the host folder
  kOnlyOtherPlugin,     // the record says the other bitness; the folder holds ours only
  kCopiedNoRecord,      // no setup at all: the archive's files copied into a folder
  kCopiedWithoutCodec,  // ... without the codec
};

struct BrokenCase {
  const char *name;
  Break broken;
  int status;
  std::vector<std::string> said;  // lines of the report, in the user's language here
};

class InstallCheck : public testing::Test {
 protected:
  void SetUp() override {
    RemoveStaleCodecRegistration();
    DeleteEntry(kOtherBits);
    DeleteRecord();
  }
  void TearDown() override {
    DeleteEntry(kOwnBits);
    DeleteEntry(kOtherBits);
    DeleteRecord();
    DeleteListsMade();
  }

  // Lays out the install in `temp`, broken as asked; returns the arguments for
  // the check.
  std::string Install(const TempFolder &temp, Break broken) {
    entry_.clear();
    installed_ = temp.file("Install Folder");
    plugins_ = temp.file("Host Plugins");
    CreateDirectoryA(installed_.c_str(), nullptr);
    CreateDirectoryA(plugins_.c_str(), nullptr);
    ownCodec_ = installed_ + "\\" + CodecName(kOwnBits);
    const std::string otherCodec = installed_ + "\\" + CodecName(kOtherBits);
    CopyFileA((ProgramFolder() + "\\Zelvanoor.vcm").c_str(), ownCodec_.c_str(), FALSE);
    WriteProgramStub(otherCodec, kOtherBits);
    const std::string plugin = plugins_ + "\\" + PluginName(kOwnBits);
    CopyFileA((ProgramFolder() + "\\zelvanoor.zvo").c_str(), plugin.c_str(), FALSE);
    if (broken == Break::kCopiedNoRecord || broken == Break::kCopiedWithoutCodec) {
      if (broken == Break::kCopiedNoRecord)
        CopyFileA(ownCodec_.c_str(), (plugins_ + "\\" + CodecName(kOwnBits)).c_str(), FALSE);
      return " --plugin-folder \"" + plugins_ + "\"";
    }
    entry_ = ShortPath(ownCodec_);
    if (kOwnBits == 64) SetEntry(32, ShortPath(otherCodec));
    SetRecord(plugins_, broken == Break::kOnlyOtherPlugin ? kOtherBits : kOwnBits);
    switch (broken) {
      case Break::kEntryMissing:
        entry_.clear();
        break;
      case Break::kFileMissing:
        DeleteFileA(ownCodec_.c_str());
        break;
      case Break::kWrongBitness:
        entry_ = ShortPath(otherCodec);
        break;
      case Break::kPathWithSpace:
        entry_ = ownCodec_;
        break;
      case Break::kOtherPluginToo:
        WriteProgramStub(plugins_ + "\\" + PluginName(kOtherBits), kOtherBits);
        break;
      default:
        break;
    }
    if (!entry_.empty()) SetEntry(kOwnBits, entry_);
    return "";
  }

  std::string installed_, plugins_, ownCodec_;
  std::string entry_;  // the own view's entry as the install leaves it; empty: none
};

TEST_F(InstallCheck, NamesEachBreakItsCauseAndStatus) {
  const std::string own = std::to_string(kOwnBits), other = std::to_string(kOtherBits);
  const std::string decoded = "正常:     プラグインが 10 フレームを提供し、" + own +
                              " ビット版アプリケーションですべて正確にデコードできました。";
  const std::string notRun =
      "問題:     実行していません。プラグインが使えるコーデックがありません。";
  const BrokenCase cases[] = {
      {"a sound install",
       Break::kNothing,
       0,
       {decoded, "結果: 確認したものはすべて正常です（終了コード 0）。"}},
      {"the codec entry missing",
       Break::kEntryMissing,
       1,
       {"問題:     vidc.ZVNR の登録がありません。", notRun}},
      {"the codec file missing", Break::kFileMissing, 1, {"が存在しません。", notRun}},
      {"the codec of the wrong bitness",
       Break::kWrongBitness,
       1,
       {"は " + other + " ビット版のコーデックです。",
        "原因:     " + own + " ビット版アプリケーションは " + own +
            " ビット版のコーデックしか読み込めません",
        notRun}},
      {"the codec's path with a space",
       Break::kPathWithSpace,
       1,
       {"原因:     パスに空白があります。", notRun}},
      {"the other bitness's plug-in in the host folder",
       Break::kOtherPluginToo,
       2,
       {"このフォルダーには " + other + " ビット版のホスト用のプラグイン " +
            PluginName(kOtherBits) + " があります。",
        decoded, "結果: 問題が 1 件見つかりました（終了コード 2）。"}},
      {"our plug-in in the folder of a host of the other bitness",
       Break::kOnlyOtherPlugin,
       2,
       {"このフォルダーには " + own + " ビット版のホスト用のプラグイン " + PluginName(kOwnBits) +
            " があります。",
        "問題:     実行していません。試せるプラグインがありません。"}},
      {"the archive's files copied into a folder with a space",
       Break::kCopiedNoRecord,
       0,
       {"登録はありません。", decoded}},
      {"the archive's plug-in copied without its codec",
       Break::kCopiedWithoutCodec,
       1,
       {"プラグインの横のコーデックがないか、ビット数が違います", notRun}},
  };
  for (const BrokenCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string arguments = Install(temp, c.broken);
    DWORD status = 0;
    std::string output;
    ASSERT_TRUE(RunProgram(ProgramCommand("zvcheck.exe") + " --no-wait" + arguments, 120000,
                           &status, &output));
    EXPECT_EQ(status, DWORD(c.status)) << output;
    for (const std::string &line : c.said)
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // The check changes no entry: the live test's registration, where it
    // made one, is gone again.
    EXPECT_EQ(CodecRegistrationValue(), entry_);
    DeleteEntry(kOwnBits);
    DeleteEntry(kOtherBits);
    DeleteRecord();
    for (const char *name :
         {"zelvanoor.zvo", "zelvanoor64.zvo", "Zelvanoor.vcm", "Zelvanoor64.vcm"}) {
      DeleteFileA((plugins_ + "\\" + name).c_str());
      DeleteFileA((installed_ + "\\" + name).c_str());
    }
    RemoveDirectoryA(plugins_.c_str());
    RemoveDirectoryA(installed_.c_str());
  }
}

TEST(InstallCheckCommandLine, NoInstallAndBadOptionsHaveTheirStatus) {
  RemoveStaleCodecRegistration();
  DeleteRecord();
  const struct {
    const char *arguments;
    int status;
    const char *said;
  } cases[] = {
      {" --no-wait", 4, "プラグインフォルダーが分かりません。"},
      {" --no-wait --frobnicate", 5, "--frobnicate"},
  };
  for (const auto &c : cases) {
    DWORD status = 0;
    std::string output;
    ASSERT_TRUE(RunProgram(ProgramCommand("zvcheck.exe") + c.arguments, 60000, &status, &output));
    EXPECT_EQ(status, DWORD(c.status)) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
  }
}

// What the other bitness's check does in the live test, as a child of the
// check that serves: decode every frame of the served project and compare
// it with the demo frame. Test frames are served where the demo's are
// expected, so that a decoder that compares nothing cannot pass.
TEST(InstallCheckDecode, ComparesEveryServedFrameExactly) {
  RemoveStaleCodecRegistration();
  const struct {
    const char *name;
    int testFrames;
    int status;
    const char *said;
  } cases[] = {
      {"the demo project", 0, 0, "10 フレーム中 10 フレームを正確にデコードしました"},
      {"other frames of that shape", 31, 3, "10 フレーム中 0 フレームを正確にデコードしました"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    HostProject project;
    project.avi = folder.file("served.avi");
    project.width = 64;
    project.height = 48;
    project.frames = 10;
    project.testFrames = c.testFrames;
    ServingHost host(project);
    ASSERT_TRUE(host.ready()) << host.log();
    DWORD status = 0;
    std::string output;
    ASSERT_TRUE(RunProgram(ProgramCommand("zvcheck.exe") + " --decode \"" + project.avi + "\"",
                           60000, &status, &output));
    EXPECT_EQ(status, DWORD(c.status)) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    ASSERT_TRUE(host.stop());
  }
}

}  // namespace
