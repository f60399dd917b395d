/*
 * Checks how the codec's path is made from the plug-in's own module path. For the same bitness,
 * the three-letter extension is replaced by vcm. For the other bitness, 64 is also added to the
 * base name or taken away from it. The tests also show which module paths give no codec path at
 * all, and that a codec path counts only where a file, not a folder, exists.
 */
#include "codec_path.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// A module path, with the codec path expected from it or none.
struct PathCase {
  const char *name;
  std::string modulePath;
  const char *codecPath;  // null: no codec path
};

TEST(CodecPath, IsThePluginPathWithTheVcmExtension) {
  // The folder is 244 characters (3 + 240 + 1), so 30 more characters and ".zvo" make 278, which
  // is past the MAX_PATH buffer.
  const std::string longFolder = "C:\\" + std::string(240, 'd') + "\\";
  // Only a three-letter extension after a non-empty base name is replaced, whatever its letters or
  // case. A dot inside a folder name is not taken as the extension.
  const PathCase cases[] = {
      {"normal", "C:\\Host\\Plugins\\zelvanoor.zvo", "C:\\Host\\Plugins\\zelvanoor.vcm"},
      {"other base name and case", "D:\\x\\Render Out.AUO", "D:\\x\\Render Out.vcm"},
      {"dotted folder", "C:\\a.b\\plug.zvo", "C:\\a.b\\plug.vcm"},
      {"no extension", "C:\\Host\\zelvanoor", nullptr},
      {"two-letter extension", "C:\\Host\\zelvanoor.zv", nullptr},
      {"four-letter extension", "C:\\Host\\zelvanoor.zvoo", nullptr},
      {"extension only", "C:\\Host\\.zvo", nullptr},
      {"too long for the buffer", longFolder + std::string(30, 'p') + ".zvo", nullptr},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer starts as "untouched", so a failing case prints whatever the call left in it.
    char result[MAX_PATH] = "untouched";
    const bool made = CodecPathFromModulePath(c.modulePath.c_str(), result);
    if (c.codecPath) {
      EXPECT_TRUE(made);
      EXPECT_STREQ(result, c.codecPath);
    } else {
      EXPECT_FALSE(made) << result;
    }
  }
}

TEST(CodecPath, LongestPathThatFitsGivesACodecPath) {
  // 259 characters and the NUL fill the 260-character buffer exactly.
  const std::string folder = "C:\\" + std::string(200, 'd') + "\\";
  // The folder is 204 characters, so the base name is 51 and the module path with ".zvo" is 259;
  // the ".vcm" path has the same length.
  const std::string base(259 - folder.size() - 4, 'p');
  char result[MAX_PATH] = {};
  ASSERT_TRUE(CodecPathFromModulePath((folder + base + ".zvo").c_str(), result));
  EXPECT_EQ(std::string(result), folder + base + ".vcm");
}

// Only a file that exists counts as the codec. A missing file, a folder of that name and an empty
// path all fail.
TEST(CodecPath, CodecFileMustBeAFileThatExists) {
  TempFolder folder;
  const std::string file = folder.file("zelvanoor.vcm");
  const std::string subfolder = folder.file("named.vcm");
  // CREATE_NEW fails if the file is already there, so the case always starts from a new empty
  // file.
  HANDLE created = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  ASSERT_TRUE(CreateDirectoryA(subfolder.c_str(), nullptr));
  const struct {
    const char *name;
    std::string path;
    bool present;
  } cases[] = {
      {"a file", file, true},
      {"no such file", folder.file("other.vcm"), false},
      {"a folder of that name", subfolder, false},
      {"no path", "", false},
  };
  for (const auto &c : cases) EXPECT_EQ(CodecFilePresent(c.path.c_str()), c.present) << c.name;
  RemoveDirectoryA(subfolder.c_str());
}

// A plug-in's bitness and module path, with the other bitness's codec path expected, or empty when
// there is none.
struct OtherPathCase {
  const char *name;
  int pluginBits;
  std::string modulePath;
  std::string otherCodecPath;  // empty: none
};

TEST(CodecPath, OtherBitnessCodecFollowsTheSixtyFourSuffix) {
  const std::string longFolder = "C:\\" + std::string(240, 'd') + "\\";
  // A 32-bit plug-in's codec name gains 64 before the extension. A 64-bit plug-in's codec name
  // loses a trailing 64, but only when something other than nothing or a dot stands before it.
  // With the 244-character folder, 9 base characters make a 257-character path whose 259-character
  // codec path just fits; 10 base characters would need 260.
  const OtherPathCase cases[] = {
      {"32-bit plug-in", 32, "C:\\Host\\Plugins\\zelvanoor.zvo",
       "C:\\Host\\Plugins\\zelvanoor64.vcm"},
      {"32-bit, other base name", 32, "D:\\x\\Render Out.AUO", "D:\\x\\Render Out64.vcm"},
      {"64-bit plug-in", 64, "C:\\Host\\Plugins\\zelvanoor64.zvo",
       "C:\\Host\\Plugins\\zelvanoor.vcm"},
      {"64-bit, dotted folder", 64, "C:\\a64\\plug64.zvo", "C:\\a64\\plug.vcm"},
      {"64-bit without the suffix", 64, "C:\\Host\\zelvanoor.zvo", ""},
      {"64-bit, suffix inside the name", 64, "C:\\Host\\zel64voor.zvo", ""},
      {"64-bit, the suffix is the whole name", 64, "C:\\Host\\64.zvo", ""},
      {"64-bit, nothing but a dot before it", 64, "C:\\Host\\zelvanoor.64.zvo", ""},
      {"no usable own path", 32, "C:\\Host\\zelvanoor", ""},
      {"32-bit, no room for the suffix", 32, longFolder + std::string(10, 'p') + ".zvo", ""},
      {"32-bit, just room for the suffix", 32, longFolder + std::string(9, 'p') + ".zvo",
       longFolder + std::string(9, 'p') + "64.vcm"},
  };
  for (const OtherPathCase &c : cases) {
    SCOPED_TRACE(c.name);
    char result[MAX_PATH] = "untouched";
    const bool made =
        OtherBitnessCodecPathFromModulePath(c.modulePath.c_str(), c.pluginBits, result);
    if (!c.otherCodecPath.empty()) {
      EXPECT_TRUE(made);
      EXPECT_EQ(std::string(result), c.otherCodecPath);
    } else {
      EXPECT_FALSE(made) << result;
    }
  }
}

}  // namespace
