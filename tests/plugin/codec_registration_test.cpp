// The entry a run makes for the programs of the other bitness: which entries
// it writes and removes, in which view, through a fake of the registry calls;
// and, through the real calls, that the entry is the one ICInstall makes.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "codec_registration.h"
#include "fake_registry.h"
#include "fourcc.h"
#include "test_support.h"

namespace {

using Result = OtherBitnessResult;

enum class Before {
  kNone,
  kOursHere,
  kOursElsewhere,
  kInstalled,
  kOther,
  kOtherBinary,
  kOtherTooLong
};

struct RegistrationCase {
  const char *name;
  int pluginBits;
  bool on64BitWindows;
  DWORD fileAttributes;
  Before before;  // the other view's entry before the run
  Result result;
  bool keyExists = true;
  LSTATUS openStatus = ERROR_SUCCESS;
  LSTATUS queryStatus = ERROR_SUCCESS;
  LSTATUS setStatus = ERROR_SUCCESS;
  const char *codecPath = nullptr;  // null: the other bitness's codec beside the plug-in
};

const char kPlugin32Codec[] = "C:\\Host\\Plugins\\zelvanoor.vcm";
const char kPlugin64Codec[] = "C:\\Host\\Plugins\\zelvanoor64.vcm";
const DWORD kFile = FILE_ATTRIBUTE_NORMAL;
const DWORD kNoFile = INVALID_FILE_ATTRIBUTES;

// The other bitness's codec and its view, as a plug-in of that bitness sees them.
const char *OtherCodec(int pluginBits) {
  return pluginBits == 32 ? kPlugin64Codec : kPlugin32Codec;
}

FakeEntry EntryBefore(Before before, const std::string &ourPath) {
  switch (before) {
    case Before::kNone:
      return FakeEntry();
    case Before::kOursHere:
      return PathEntry(ourPath);
    case Before::kOursElsewhere: {
      // An earlier run from another folder, the name in other letter case.
      std::string name = ourPath.substr(ourPath.find_last_of('\\') + 1);
      for (char &c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
      return PathEntry("D:\\Old Host\\" + name);
    }
    case Before::kInstalled:
      // Where the setup program puts it, in either view.
      return PathEntry("C:\\Program Files\\Zelvanoor\\Zelvanoor.vcm");
    case Before::kOther:
      return PathEntry("C:\\Windows\\System32\\othervid.dll");
    case Before::kOtherBinary:
      return FakeEntry{true, REG_BINARY, ourPath};
    case Before::kOtherTooLong:
      return PathEntry("C:\\" + std::string(300, 'x') + "\\" +
                       ourPath.substr(ourPath.find_last_of('\\') + 1));
  }
  return FakeEntry();
}

bool SameEntry(const FakeEntry &a, const FakeEntry &b) {
  return a.present == b.present && (!a.present || (a.type == b.type && a.data == b.data));
}

std::string Describe(const FakeEntry &e) {
  return e.present ? "[" + std::to_string(e.type) + "] " + e.data : "(none)";
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  return all;
}

TEST(OtherBitnessCodec, WritesAndRemovesOnlyWhatIsOurs) {
  const RegistrationCase cases[] = {
      {"32-bit plug-in on 64-bit Windows", 32, true, kFile, Before::kNone, Result::kWritten},
      {"64-bit plug-in, never asks", 64, false, kFile, Before::kNone, Result::kWritten},
      {"32-bit Windows", 32, false, kFile, Before::kNone, Result::kNoOtherView},
      {"32-bit Windows, our leftover", 32, false, kFile, Before::kOursHere, Result::kNoOtherView},
      {"no codec file", 32, true, kNoFile, Before::kNone, Result::kNoCodecFile},
      {"64-bit plug-in, no codec file", 64, true, kNoFile, Before::kNone, Result::kNoCodecFile},
      {"a folder of that name", 32, true, FILE_ATTRIBUTE_DIRECTORY, Before::kNone,
       Result::kNoCodecFile},
      {"no codec path", 64, true, kFile, Before::kNone, Result::kNoCodecFile, true, ERROR_SUCCESS,
       ERROR_SUCCESS, ERROR_SUCCESS, ""},
      {"our leftover at the same place", 32, true, kFile, Before::kOursHere, Result::kWritten},
      // The setup program's 64-bit codec, in its folder under Program Files.
      {"a Zelvanoor64.vcm elsewhere", 32, true, kFile, Before::kOursElsewhere, Result::kInstalled},
      {"64-bit plug-in, our leftover at the same place", 64, true, kFile, Before::kOursHere,
       Result::kWritten},
      // From a 64-bit plug-in the other codec is called zelvanoor.vcm: elsewhere,
      // that is the installed one.
      {"64-bit plug-in, a Zelvanoor.vcm elsewhere", 64, true, kFile, Before::kOursElsewhere,
       Result::kInstalled},
      {"installed", 32, true, kFile, Before::kInstalled, Result::kInstalled},
      {"64-bit plug-in, installed", 64, true, kFile, Before::kInstalled, Result::kInstalled},
      {"installed, no codec beside the plug-in", 32, true, kNoFile, Before::kInstalled,
       Result::kInstalled},
      {"64-bit plug-in, installed, no codec beside it", 64, true, kNoFile, Before::kInstalled,
       Result::kInstalled},
      {"32-bit Windows, installed", 32, false, kFile, Before::kInstalled, Result::kNoOtherView},
      {"another product's entry", 32, true, kFile, Before::kOther, Result::kOtherProduct},
      {"64-bit plug-in, another product's entry", 64, true, kFile, Before::kOther,
       Result::kOtherProduct},
      {"another product's entry that is no string", 32, true, kFile, Before::kOtherBinary,
       Result::kOtherProduct},
      {"an entry longer than any path", 32, true, kFile, Before::kOtherTooLong,
       Result::kOtherProduct},
      {"the view has no driver list", 32, true, kFile, Before::kNone, Result::kRefused, false},
      {"the driver list refused", 32, true, kFile, Before::kNone, Result::kRefused, true,
       ERROR_ACCESS_DENIED},
      {"the entry cannot be read", 64, true, kFile, Before::kNone, Result::kRefused, true,
       ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"the entry refused", 32, true, kFile, Before::kNone, Result::kRefused, true, ERROR_SUCCESS,
       ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {"the entry refused over our leftover", 64, true, kFile, Before::kOursHere, Result::kRefused,
       true, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
  };
  for (const RegistrationCase &c : cases) {
    SCOPED_TRACE(c.name);
    FakeRegistry registry;
    const std::string path = c.codecPath ? c.codecPath : OtherCodec(c.pluginBits);
    // The own view holds the own codec, as ICInstall left it; the other view
    // is the one the entry is for.
    FakeView &own = c.pluginBits == 32 ? registry.view32 : registry.view64;
    FakeView &other = c.pluginBits == 32 ? registry.view64 : registry.view32;
    const std::string otherName = c.pluginBits == 32 ? "64" : "32";
    own.entry = PathEntry(c.pluginBits == 32 ? kPlugin32Codec : kPlugin64Codec);
    const FakeEntry ownBefore = own.entry;
    other.entry = EntryBefore(c.before, OtherCodec(c.pluginBits));
    other.keyExists = c.keyExists;
    const FakeEntry otherBefore = other.entry;
    registry.on64BitWindows = c.on64BitWindows;
    registry.fileAttributes = c.fileAttributes;
    registry.openStatus = c.openStatus;
    registry.queryStatus = c.queryStatus;
    registry.setStatus = c.setStatus;

    OtherBitnessCodec codec;
    codec.calls = registry.calls();
    codec.pluginBits = c.pluginBits;
    EXPECT_EQ(RegisterOtherBitnessCodec(&codec, path.c_str()), c.result);
    const FakeEntry whileServing = other.entry;
    RemoveOtherBitnessCodec(&codec);
    SCOPED_TRACE("calls:\n" + Joined(registry.log));

    if (c.result == Result::kWritten) {
      EXPECT_TRUE(SameEntry(whileServing, PathEntry(path))) << Describe(whileServing);
      EXPECT_EQ(registry.Logged("set"), std::vector<std::string>{"set " + otherName + " " + path});
      EXPECT_EQ(registry.Logged("delete"), std::vector<std::string>{"delete " + otherName});
      EXPECT_FALSE(other.entry.present) << Describe(other.entry);
    } else {
      // Nothing written or removed, whatever the reason.
      EXPECT_TRUE(registry.Logged("set").empty() || c.setStatus != ERROR_SUCCESS);
      EXPECT_TRUE(registry.Logged("delete").empty());
      EXPECT_TRUE(SameEntry(whileServing, otherBefore)) << Describe(whileServing);
      EXPECT_TRUE(SameEntry(other.entry, otherBefore)) << Describe(other.entry);
    }
    // The own view is ICInstall's and ICRemove's alone.
    for (const std::string &open : registry.Logged("open")) EXPECT_EQ(open, "open " + otherName);
    EXPECT_TRUE(SameEntry(own.entry, ownBefore)) << Describe(own.entry);
    EXPECT_EQ(registry.openKeys, 0) << "every key opened is closed";
    // Only a 32-bit plug-in asks, and only a plug-in on 64-bit Windows looks
    // for the file and the driver list.
    EXPECT_EQ(registry.Logged("ask").size(), c.pluginBits == 32 ? 1u : 0u);
    if (c.result == Result::kNoOtherView) {
      EXPECT_TRUE(registry.Logged("open").empty());
    }
    if (c.result == Result::kNoOtherView) {
      EXPECT_TRUE(registry.Logged("files").empty());
    }
  }
}

TEST(OtherBitnessCodec, AnotherProductsEntryMadeDuringTheRunStays) {
  FakeRegistry registry;
  OtherBitnessCodec codec;
  codec.calls = registry.calls();
  codec.pluginBits = 32;
  ASSERT_EQ(RegisterOtherBitnessCodec(&codec, kPlugin64Codec), Result::kWritten);
  registry.view64.entry = PathEntry("C:\\Program Files\\Other\\othervid64.dll");
  RemoveOtherBitnessCodec(&codec);
  EXPECT_TRUE(registry.Logged("delete").empty()) << Joined(registry.log);
  EXPECT_EQ(registry.view64.entry.data, "C:\\Program Files\\Other\\othervid64.dll");
  EXPECT_EQ(registry.openKeys, 0);

  // A second removal (a teardown that runs twice) touches nothing.
  registry.log.clear();
  RemoveOtherBitnessCodec(&codec);
  EXPECT_TRUE(registry.log.empty()) << Joined(registry.log);
}

// --- the real registry ------------------------------------------------------

bool AlwaysOn64BitWindows() {
  return true;
}

std::string DriverEntry(REGSAM view, DWORD *type) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_QUERY_VALUE | view, &key) != 0)
    return "(no list)";
  char data[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  const LSTATUS status =
      RegQueryValueExA(key, kCodecEntryName, nullptr, type, reinterpret_cast<BYTE *>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return "(none)";
  return std::string(data, size);  // with the NUL the value holds
}

// Posing as a plug-in of the other bitness, the registration writes into this
// process's own view (a 64-bit process's view is the 64-bit one; a 32-bit
// process's is the 32-bit one, and on 32-bit Windows the flags name no other),
// where ICInstall writes: so the two entries can be compared, and the
// system's codec lookup must find the codec through ours.
int PosingBits() {
  return sizeof(void *) == 8 ? 32 : 64;
}
REGSAM OwnView() {
  return sizeof(void *) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

TEST(OtherBitnessCodec, EntryIsTheOneICInstallMakesAndTheSystemFindsTheCodec) {
  RemoveStaleCodecRegistration();
  const std::string codecFile = ProgramFolder() + "\\Zelvanoor.vcm";
  ASSERT_NE(GetFileAttributesA(codecFile.c_str()), INVALID_FILE_ATTRIBUTES) << codecFile;

  ASSERT_TRUE(
      ICInstall(kFourCCVidc, kFourCCZvnr, LPARAM(codecFile.c_str()), nullptr, ICINSTALL_DRIVER));
  DWORD icInstallType = 0;
  const std::string icInstallEntry = DriverEntry(OwnView(), &icInstallType);
  ASSERT_TRUE(ICRemove(kFourCCVidc, kFourCCZvnr, 0));
  ASSERT_FALSE(CodecRegistered());

  RegistryCalls calls = kSystemRegistryCalls;
  calls.runsOn64BitWindows = AlwaysOn64BitWindows;
  OtherBitnessCodec codec;
  codec.calls = &calls;
  codec.pluginBits = PosingBits();
  ASSERT_EQ(RegisterOtherBitnessCodec(&codec, codecFile.c_str()), Result::kWritten);
  DWORD ourType = 0;
  EXPECT_EQ(DriverEntry(OwnView(), &ourType), icInstallEntry);
  EXPECT_EQ(ourType, icInstallType);
  EXPECT_EQ(ourType, DWORD(REG_SZ));
  EXPECT_EQ(icInstallEntry, codecFile + std::string(1, '\0'));

  HIC found = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  EXPECT_NE(found, nullptr) << "the system does not find the codec through the entry";
  if (found) ICClose(found);

  RemoveOtherBitnessCodec(&codec);
  EXPECT_FALSE(CodecRegistered());
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS), nullptr);
}

TEST(OtherBitnessCodec, RealRegistryKeepsAnotherProductsEntry) {
  RemoveStaleCodecRegistration();
  const char other[] = "C:\\windows\\system32\\othervid.dll";
  ASSERT_TRUE(ICInstall(kFourCCVidc, kFourCCZvnr, LPARAM(other), nullptr, ICINSTALL_DRIVER));
  RegistryCalls calls = kSystemRegistryCalls;
  calls.runsOn64BitWindows = AlwaysOn64BitWindows;
  OtherBitnessCodec codec;
  codec.calls = &calls;
  codec.pluginBits = PosingBits();
  EXPECT_EQ(RegisterOtherBitnessCodec(&codec, (ProgramFolder() + "\\Zelvanoor.vcm").c_str()),
            Result::kOtherProduct);
  RemoveOtherBitnessCodec(&codec);
  EXPECT_EQ(CodecRegistrationValue(), other);
  RemoveStaleCodecRegistration();
}

}  // namespace
