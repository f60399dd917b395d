#include "codec_registration.h"

#include <vfw.h>

#include "codec_path.h"
#include "fourcc.h"

namespace {

bool SystemRunsOn64BitWindows() {
  // Looked up, not imported: 32-bit Windows before XP SP2 lacks it, and has no
  // 64-bit view either.
  typedef BOOL(WINAPI * IsWow64ProcessCall)(HANDLE, PBOOL);
  const auto isWow64Process = reinterpret_cast<IsWow64ProcessCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

enum class Entry { kAbsent, kOurs, kInstalled, kOthers, kUnreadable };

// What the entry in an open view of the driver list names. Ours is a string
// equal to ourValue, the value a run of ours writes for its codec. An entry naming
// one of the product's codecs anywhere else is the setup program's (which
// names its folder in the short form, so only the file name is compared):
// a run from another folder that left its entry behind looks the same, and
// its codec, where it still lies, serves as well as an installed one.
// Anything else, of any type, belongs to somebody else.
Entry ReadEntry(const RegistryCalls &calls, HKEY key, const char *ourValue) {
  char data[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD size = MAX_PATH;
  const LSTATUS status =
      calls.queryValue(key, kCodecEntryName, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
  if (status == ERROR_FILE_NOT_FOUND) return Entry::kAbsent;
  if (status == ERROR_MORE_DATA) return Entry::kOthers;
  if (status != ERROR_SUCCESS) return Entry::kUnreadable;
  if (type != REG_SZ || size > MAX_PATH) return Entry::kOthers;
  data[size] = '\0';
  if (lstrcmpiA(data, ourValue) == 0) return Entry::kOurs;
  for (const char *installed : kInstalledCodecNames)
    if (lstrcmpiA(FileNameOf(data), installed) == 0) return Entry::kInstalled;
  return Entry::kOthers;
}

// As ICInstall does: the list is opened, never created. Reading asks for no
// more than reading, so that a user without the right to write still sees an
// installed codec.
HKEY OpenDriverList(const RegistryCalls &calls, REGSAM view, REGSAM access) {
  HKEY key = nullptr;
  if (calls.openKey(HKEY_LOCAL_MACHINE, kDriversKey, 0, access | view, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// The entry of a view as reading alone finds it; kUnreadable when the list
// cannot be opened.
Entry EntryInView(const RegistryCalls &calls, REGSAM view, const char *ourValue) {
  const HKEY key = OpenDriverList(calls, view, KEY_QUERY_VALUE);
  if (!key) return Entry::kUnreadable;
  const Entry entry = ReadEntry(calls, key, ourValue);
  calls.closeKey(key);
  return entry;
}

REGSAM OwnView(int pluginBits) {
  return pluginBits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

bool IsFile(const RegistryCalls &calls, const char *path) {
  return path && lstrlenA(path) < MAX_PATH && CodecFilePresent(path, calls.getFileAttributes);
}

// The value a run of ours writes for the codec at `path`. Without the file
// there is no short form to find; the path itself then stands for the value,
// which only tells an entry of ours from an installed one.
EntryForm OurValue(const RegistryCalls &calls, const char *path, char (&value)[MAX_PATH]) {
  if (IsFile(calls, path)) return CodecEntryValue(path, calls.getShortPathName, value);
  lstrcpynA(value, path ? path : "", MAX_PATH);
  return EntryForm::kAsIs;
}

// What an entry of ours holds: the value, or where the path has none, the
// path itself, as an earlier version wrote it, so that its leftover is not
// taken for an installed codec.
const char *OursToCompare(EntryForm form, const char *path, const char *value) {
  return form == EntryForm::kNoShortName && path ? path : value;
}

}  // namespace

const RegistryCalls kSystemRegistryCalls = {
    SystemRunsOn64BitWindows,
    GetFileAttributesA,
    RegOpenKeyExA,
    RegQueryValueExA,
    RegSetValueExA,
    RegDeleteValueA,
    RegCloseKey,
    ICInstall,
    ICRemove,
    GetShortPathNameA,
};

bool CodecFolderUnnamable(const CodecRegistration &registration) {
  return registration.own == OwnCodecResult::kNoShortName ||
         registration.otherResult == OtherBitnessResult::kNoShortName;
}

OtherBitnessResult RegisterOtherBitnessCodec(OtherBitnessCodec *codec, const char *codecPath) {
  const RegistryCalls &calls = *codec->calls;
  codec->view = 0;
  codec->path[0] = '\0';
  REGSAM view = KEY_WOW64_32KEY;
  if (codec->pluginBits != 64) {
    if (!calls.runsOn64BitWindows()) return OtherBitnessResult::kNoOtherView;
    view = KEY_WOW64_64KEY;
  }
  char value[MAX_PATH];
  const EntryForm form = OurValue(calls, codecPath, value);
  const char *ours = OursToCompare(form, codecPath, value);
  if (!IsFile(calls, codecPath)) {
    // An installed codec needs none beside the plug-in.
    return ours[0] && EntryInView(calls, view, ours) == Entry::kInstalled
               ? OtherBitnessResult::kInstalled
               : OtherBitnessResult::kNoCodecFile;
  }
  switch (EntryInView(calls, view, ours)) {
    case Entry::kInstalled:
      return OtherBitnessResult::kInstalled;
    case Entry::kOthers:
      return OtherBitnessResult::kOtherProduct;
    case Entry::kUnreadable:
      return OtherBitnessResult::kRefused;
    case Entry::kAbsent:
    case Entry::kOurs:
      break;
  }
  // A value cut at a space would make the loader look for another file.
  if (form == EntryForm::kNoShortName) return OtherBitnessResult::kNoShortName;
  const HKEY key = OpenDriverList(calls, view, KEY_SET_VALUE);
  if (!key) return OtherBitnessResult::kRefused;
  // The same value ICInstall writes: the path as a string with its NUL.
  const bool written =
      calls.setValue(key, kCodecEntryName, 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                     DWORD(lstrlenA(value) + 1)) == ERROR_SUCCESS;
  calls.closeKey(key);
  if (!written) return OtherBitnessResult::kRefused;
  codec->view = view;
  lstrcpyA(codec->path, value);
  return OtherBitnessResult::kWritten;
}

OwnCodecResult RegisterCodecs(CodecRegistration *registration, const char *codecPath,
                              const char *otherCodecPath) {
  const RegistryCalls &calls = *registration->calls;
  const char *path = codecPath ? codecPath : "";
  char value[MAX_PATH];
  const EntryForm form = OurValue(calls, path, value);
  registration->otherResult = OtherBitnessResult::kNoCodecFile;
  if (EntryInView(calls, OwnView(registration->pluginBits), OursToCompare(form, path, value)) ==
      Entry::kInstalled)
    registration->own = OwnCodecResult::kInstalled;
  else if (!IsFile(calls, path))
    registration->own = OwnCodecResult::kNoCodecFile;
  else if (form == EntryForm::kNoShortName)
    registration->own = OwnCodecResult::kNoShortName;
  else if (calls.install(kFourCCVidc, kFourCCZvnr, LPARAM(value), nullptr, ICINSTALL_DRIVER) == 1)
    registration->own = OwnCodecResult::kRegistered;
  else
    registration->own = OwnCodecResult::kRefused;
  if (registration->own == OwnCodecResult::kNoCodecFile) return registration->own;
  // Optional: without it only the programs of the other bitness miss the codec.
  registration->other.calls = registration->calls;
  registration->other.pluginBits = registration->pluginBits;
  registration->otherResult = RegisterOtherBitnessCodec(&registration->other, otherCodecPath);
  return registration->own;
}

void RemoveCodecs(CodecRegistration *registration) {
  if (registration->own == OwnCodecResult::kRegistered)
    registration->calls->remove(kFourCCVidc, kFourCCZvnr, 0);
  registration->own = OwnCodecResult::kNone;
  RemoveOtherBitnessCodec(&registration->other);
}

void RemoveOtherBitnessCodec(OtherBitnessCodec *codec) {
  if (!codec->view) return;
  const RegistryCalls &calls = *codec->calls;
  if (const HKEY key = OpenDriverList(calls, codec->view, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
    if (ReadEntry(calls, key, codec->path) == Entry::kOurs) calls.deleteValue(key, kCodecEntryName);
    calls.closeKey(key);
  }
  codec->view = 0;
  codec->path[0] = '\0';
}
