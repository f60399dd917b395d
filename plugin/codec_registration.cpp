#include "codec_registration.h"

#include <vfw.h>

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

const char *FileNameOf(const char *path) {
  const char *name = path;
  for (const char *p = path; *p; p = CharNextA(p))
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

enum class Entry { kAbsent, kOurs, kOthers, kUnreadable };

// What the entry in an open view of the driver list names. Ours is a string
// naming a file called as ourPath's, wherever it lies: what a run of ours
// wrote. Anything else, of any type, belongs to somebody else.
Entry ReadEntry(const RegistryCalls &calls, HKEY key, const char *ourPath) {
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
  return lstrcmpiA(FileNameOf(data), FileNameOf(ourPath)) == 0 ? Entry::kOurs : Entry::kOthers;
}

HKEY OpenDriverList(const RegistryCalls &calls, REGSAM view) {
  // As ICInstall does: the list is opened, never created.
  HKEY key = nullptr;
  if (calls.openKey(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view,
                    &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

const RegistryCalls kSystemRegistryCalls = {
    SystemRunsOn64BitWindows, GetFileAttributesA, RegOpenKeyExA, RegQueryValueExA,
    RegSetValueExA,           RegDeleteValueA,    RegCloseKey,
};

OtherBitnessResult RegisterOtherBitnessCodec(OtherBitnessCodec *codec, const char *codecPath) {
  const RegistryCalls &calls = *codec->calls;
  codec->view = 0;
  codec->path[0] = '\0';
  REGSAM view = KEY_WOW64_32KEY;
  if (codec->pluginBits != 64) {
    if (!calls.runsOn64BitWindows()) return OtherBitnessResult::kNoOtherView;
    view = KEY_WOW64_64KEY;
  }
  if (!codecPath || !codecPath[0] || lstrlenA(codecPath) >= MAX_PATH)
    return OtherBitnessResult::kNoCodecFile;
  const DWORD attributes = calls.getFileAttributes(codecPath);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return OtherBitnessResult::kNoCodecFile;

  const HKEY key = OpenDriverList(calls, view);
  if (!key) return OtherBitnessResult::kRefused;
  OtherBitnessResult result = OtherBitnessResult::kRefused;
  switch (ReadEntry(calls, key, codecPath)) {
    case Entry::kOthers:
      result = OtherBitnessResult::kOtherProduct;
      break;
    case Entry::kUnreadable:
      break;
    case Entry::kAbsent:
    case Entry::kOurs:
      // The same value ICInstall writes: the path as a string with its NUL.
      if (calls.setValue(key, kCodecEntryName, 0, REG_SZ, reinterpret_cast<const BYTE *>(codecPath),
                         DWORD(lstrlenA(codecPath) + 1)) == ERROR_SUCCESS) {
        codec->view = view;
        lstrcpyA(codec->path, codecPath);
        result = OtherBitnessResult::kWritten;
      }
      break;
  }
  calls.closeKey(key);
  return result;
}

bool RegisterCodecs(CodecRegistration *registration, const char *codecPath,
                    const char *otherCodecPath) {
  registration->own =
      ICInstall(kFourCCVidc, kFourCCZvnr, LPARAM(codecPath), nullptr, ICINSTALL_DRIVER) == 1;
  if (!registration->own) return false;
  // Optional: without it only the programs of the other bitness miss the codec.
  RegisterOtherBitnessCodec(&registration->other, otherCodecPath);
  return true;
}

void RemoveCodecs(CodecRegistration *registration) {
  if (registration->own) ICRemove(kFourCCVidc, kFourCCZvnr, 0);
  registration->own = false;
  RemoveOtherBitnessCodec(&registration->other);
}

void RemoveOtherBitnessCodec(OtherBitnessCodec *codec) {
  if (!codec->view) return;
  const RegistryCalls &calls = *codec->calls;
  if (const HKEY key = OpenDriverList(calls, codec->view)) {
    if (ReadEntry(calls, key, codec->path) == Entry::kOurs) calls.deleteValue(key, kCodecEntryName);
    calls.closeKey(key);
  }
  codec->view = 0;
  codec->path[0] = '\0';
}
