// The codec's entry in the driver list names it by a value that the driver
// loader reads whole: the rule on given short forms, and on real folders.
#include "driver_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace {

// What the stand-in for GetShortPathNameA gives: null fails the call.
const char *givenShortForm;
// Reset before each case, so that a case can show no short form was asked for.
int shortFormCalls;

// Stands in for GetShortPathNameA. It returns 0, a failure, when givenShortForm is null. Like the
// real call, when the buffer is too small it returns the size needed including the NUL; otherwise
// it copies the string and returns the length without the NUL.
DWORD WINAPI GivenShortForm(LPCSTR, LPSTR shortPath, DWORD size) {
  ++shortFormCalls;
  if (!givenShortForm) return 0;
  const DWORD length = DWORD(std::strlen(givenShortForm));
  if (length + 1 > size) return length + 1;
  std::memcpy(shortPath, givenShortForm, length + 1);
  return length;
}

struct EntryCase {
  const char *name;
  std::string path;
  const char *shortForm;
  EntryForm form;
  std::string value;
};

TEST(CodecEntryValue, NamesTheCodecWithoutASpace) {
  // A short form of 3 + 270 + 13 = 286 characters, which is past MAX_PATH, so no entry can hold
  // it.
  const std::string tooLong = "C:\\" + std::string(270, 'S') + "\\ZELVAN~1.VCM";
  // A path without a space is kept as it is, even if it already has short folders. With a space
  // only in the folders, the short folders are joined to the file's own long name. With a space in
  // the file name, the whole short form is used. A short form that is missing, too long or still
  // spaced gives no value.
  const EntryCase cases[] = {
      {"no space: the path itself", "C:\\Host\\Plugins\\zelvanoor64.vcm", "C:\\WRONG\\X.VCM",
       EntryForm::kAsIs, "C:\\Host\\Plugins\\zelvanoor64.vcm"},
      {"the setup's short folder", "C:\\PROGRA~1\\ZELVAN~1\\Zelvanoor64.vcm", "C:\\WRONG\\X.VCM",
       EntryForm::kAsIs, "C:\\PROGRA~1\\ZELVAN~1\\Zelvanoor64.vcm"},
      {"a space in the folder: its short form and the file's own name",
       "C:\\Program Files\\Host\\Plugins\\zelvanoor64.vcm",
       "C:\\PROGRA~1\\Host\\Plugins\\ZELVAN~1.VCM", EntryForm::kShortened,
       "C:\\PROGRA~1\\Host\\Plugins\\zelvanoor64.vcm"},
      {"spaces in two folders", "D:\\My Host\\Plug ins\\zelvanoor.vcm",
       "D:\\MYHOST~1\\PLUGIN~1\\ZELVAN~1.VCM", EntryForm::kShortened,
       "D:\\MYHOST~1\\PLUGIN~1\\zelvanoor.vcm"},
      {"a space in the file name: all of it short", "C:\\Host\\Render Out.vcm",
       "C:\\Host\\RENDER~1.VCM", EntryForm::kShortened, "C:\\Host\\RENDER~1.VCM"},
      {"no short names on the volume: the long path back", "C:\\My Host\\Plugins\\zelvanoor.vcm",
       "C:\\My Host\\Plugins\\zelvanoor.vcm", EntryForm::kNoShortName, ""},
      {"a short folder that still has a space", "C:\\My Host\\Plugins\\zelvanoor.vcm",
       "C:\\My Host\\PLUGIN~1\\ZELVAN~1.VCM", EntryForm::kNoShortName, ""},
      {"the short form cannot be had", "C:\\My Host\\zelvanoor.vcm", nullptr,
       EntryForm::kNoShortName, ""},
      {"a short form too long for an entry", "C:\\My Host\\zelvanoor.vcm", tooLong.c_str(),
       EntryForm::kNoShortName, ""},
  };
  for (const EntryCase &c : cases) {
    SCOPED_TRACE(c.name);
    givenShortForm = c.shortForm;
    shortFormCalls = 0;
    // Every case that expects no value expects an empty string, so the call must clear this
    // "untouched" text even when it fails.
    char value[MAX_PATH] = "untouched";
    EXPECT_EQ(CodecEntryValue(c.path.c_str(), GivenShortForm, value), c.form);
    EXPECT_EQ(std::string(value), c.value);
    EXPECT_EQ(ReadWhole(value), true);
    // A path without a space needs no file system to be named.
    if (c.form == EntryForm::kAsIs) {
      EXPECT_EQ(shortFormCalls, 0);
    }
  }
}

// Makes a real codec file under two folders whose names have spaces, and names it through the real
// GetShortPathNameA.
TEST(CodecEntryValue, ShortFormOfARealFolderNamesTheSameFile) {
  TempFolder temp;
  const std::string folder = temp.file("Host Folder");
  const std::string plugins = folder + "\\Plug ins";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(plugins.c_str(), nullptr));
  const std::string codec = plugins + "\\zelvanoor64.vcm";
  HANDLE file = CreateFileA(codec.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  char value[MAX_PATH] = {};
  const EntryForm form = CodecEntryValue(codec.c_str(), GetShortPathNameA, value);
  // Where the volume gives short names, the value names the same file;
  // where it does not, no value is made at all.
  char shortFolder[MAX_PATH] = {};
  // Whether the volume gives short names is judged from the short form of the folder holding the
  // file. If that short form passes ReadWhole, the value must be a shortened one.
  GetShortPathNameA(plugins.c_str(), shortFolder, MAX_PATH);
  if (ReadWhole(shortFolder)) {
    EXPECT_EQ(form, EntryForm::kShortened);
    EXPECT_TRUE(ReadWhole(value)) << value;
    // As in the given cases, the file name keeps its long form.
    EXPECT_STREQ(FileNameOf(value), "zelvanoor64.vcm");
    char longForm[MAX_PATH] = {};
    // GetLongPathNameA expands the value back to a full long path, which is compared with the
    // codec's path without regard to case.
    ASSERT_NE(GetLongPathNameA(value, longForm, MAX_PATH), 0u) << value;
    EXPECT_EQ(lstrcmpiA(longForm, codec.c_str()), 0) << longForm;
  } else {
    EXPECT_EQ(form, EntryForm::kNoShortName);
    EXPECT_STREQ(value, "");
  }
  // The file is deleted before its folders, because RemoveDirectoryA removes only empty folders.
  DeleteFileA(codec.c_str());
  RemoveDirectoryA(plugins.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
