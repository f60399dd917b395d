/*
 * Reads what the registry holds about the install, all under HKEY_LOCAL_MACHINE: the codec's value
 * under the drivers key in a chosen registry view, and the plug-in folder and bitness the setup
 * program stored under its product key. The setup record is tried in the 64-bit view before the
 * 32-bit one. ReadString is the one value reader both paths use. WindowsIs64Bit tells callers
 * whether a 64-bit view exists at all.
 */
#include "install_record.h"

#include "console_text.h"
#include "driver_entry.h"

namespace {

// The setup program's own key, in the view of its bitness (the 64-bit one on
// 64-bit Windows).
constexpr wchar_t kProductKey[] = L"Software\\Zelvanoor";

bool ReadString(HKEY key, const wchar_t *name, std::string *value) {
  wchar_t data[1024] = {};
  DWORD type = 0;
  // One wchar_t is held back so the terminator written below always fits, even when the stored
  // string had none.
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  // size is in bytes, so 10 bytes read puts the terminator at index 5.
  data[size / sizeof(wchar_t)] = L'\0';
  *value = Narrow(data);
  return true;
}

}  // namespace

CodecEntry ReadCodecEntry(REGSAM view) {
  CodecEntry entry;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(kDriversKey).c_str(), 0, KEY_QUERY_VALUE | view,
                    &key) != ERROR_SUCCESS)
    return entry;
  entry.present = ReadString(key, Widen(kCodecEntryName).c_str(), &entry.value);
  RegCloseKey(key);
  return entry;
}

bool ReadSetupRecord(SetupRecord *record) {
  const REGSAM views[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
  for (REGSAM view : views) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE | view, &key) !=
        ERROR_SUCCESS)
      continue;
    std::string bits;
    const bool found = ReadString(key, L"PluginFolder", &record->pluginFolder);
    if (ReadString(key, L"PluginBits", &bits)) record->pluginBits = bits == "64" ? 64 : 32;
    RegCloseKey(key);
    if (found && !record->pluginFolder.empty()) return true;
  }
  return false;
}

bool WindowsIs64Bit() {
  // A 64-bit process runs only on 64-bit Windows.
  if (sizeof(void *) == 8) return true;
  typedef BOOL(WINAPI * IsWow64ProcessCall)(HANDLE, PBOOL);
  const auto isWow64Process = reinterpret_cast<IsWow64ProcessCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  // Without IsWow64Process in kernel32 the system is taken as 32-bit. A 32-bit process running
  // under WOW64 means 64-bit Windows.
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
