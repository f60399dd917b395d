/*
 * Stands in for the registry, file-attribute, compressor-manager and short-path calls that a run's
 * codec registration makes, by routing each entry of a RegistryCalls table to whichever
 * FakeRegistry was constructed most recently. Each fake call first appends a line to that
 * registry's log. It then checks its arguments against the one key and value it knows, returns a
 * refusal status if the test set one, and otherwise reads or changes the entry of the 64-bit or
 * the 32-bit view. Writes call the onWrite hook before the entry changes, so a test can see the
 * state at the moment of each write. A FakeRegistry must be alive whenever a table call runs,
 * because every call reads the shared pointer.
 */
#include "fake_registry.h"

#include <cstring>

namespace {

// The registry that every table call acts on. The FakeRegistry constructor sets it and the
// destructor clears it, so a registry must be alive for as long as the run makes calls.
FakeRegistry *current;

// The key handles the fake gives out: one per view.
HKEY const kKey64 = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x6464));
// The fake only ever compares these two handles with other handles, so they just need to differ
// from each other and from HKEY_LOCAL_MACHINE.
HKEY const kKey32 = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x3232));

// Gives null for any other handle, including HKEY_LOCAL_MACHINE itself; the value calls turn that
// null into ERROR_INVALID_HANDLE, and CloseKey leaves the key count alone.
FakeView *ViewOf(HKEY key) {
  if (key == kKey64) return &current->view64;
  if (key == kKey32) return &current->view32;
  return nullptr;
}

const char *NameOf(HKEY key) {
  return key == kKey64 ? "64" : key == kKey32 ? "32" : "?";
}

bool RunsOn64BitWindows() {
  current->log.push_back("ask bitness");
  return current->on64BitWindows;
}

// Every path gets the same answer, so setting fileAttributes to INVALID_FILE_ATTRIBUTES makes both
// codec files look missing at once.
DWORD WINAPI FileAttributes(LPCSTR path) {
  current->log.push_back(std::string("files ") + path);
  return current->fileAttributes;
}

// For example, HKEY_LOCAL_MACHINE with the driver key name and KEY_READ | KEY_WOW64_32KEY logs
// "open 32" and hands back the 32-bit handle. Access that carries both WOW64 flags masks to a
// value that is neither, so it logs "none" and is denied.
LSTATUS WINAPI OpenKey(HKEY parent, LPCSTR name, DWORD, REGSAM access, PHKEY key) {
  // Only the driver list of the machine, in a view named by its flag: without
  // the flag a 32-bit process would reach its own view.
  const REGSAM view = access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  const char *viewName = view == KEY_WOW64_64KEY ? "64" : view == KEY_WOW64_32KEY ? "32" : "none";
  current->log.push_back(std::string("open ") + viewName);
  if (parent != HKEY_LOCAL_MACHINE || lstrcmpiA(name, kDriversKey) != 0 ||
      (view != KEY_WOW64_64KEY && view != KEY_WOW64_32KEY))
    return ERROR_ACCESS_DENIED;
  // The injected status is checked only after the argument checks, so a malformed open is still
  // denied even when a test injects some other failure.
  if (current->openStatus != ERROR_SUCCESS) return current->openStatus;
  const HKEY opened = view == KEY_WOW64_64KEY ? kKey64 : kKey32;
  // *key is written only on success, and only a successful open counts toward openKeys, so
  // openKeys stays zero across a run when every successful open is matched by a close.
  if (!ViewOf(opened)->keyExists) return ERROR_FILE_NOT_FOUND;
  *key = opened;
  ++current->openKeys;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI QueryValue(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  current->log.push_back(std::string("query ") + NameOf(key));
  FakeView *view = ViewOf(key);
  if (!view || lstrcmpiA(name, kCodecEntryName) != 0) return ERROR_INVALID_HANDLE;
  if (current->queryStatus != ERROR_SUCCESS) return current->queryStatus;
  if (!view->entry.present) return ERROR_FILE_NOT_FOUND;
  // REG_SZ data is kept without its NUL, so the NUL is added back here: "C:\x.vcm" is 8 characters
  // and needs 9 bytes. Other types are sized as stored.
  const DWORD needed = DWORD(view->entry.data.size() + (view->entry.type == REG_SZ ? 1 : 0));
  if (type) *type = view->entry.type;
  // With no size pointer, only the type is reported, even when a buffer is given.
  if (!size) return ERROR_SUCCESS;
  const DWORD room = *size;
  *size = needed;
  // A null buffer is a size probe: the call succeeds with *size already set, as it does with
  // RegQueryValueEx.
  if (!data) return ERROR_SUCCESS;
  // With room 5 and a need of 9, *size already reads 9 when ERROR_MORE_DATA comes back, and
  // nothing is copied; the caller can retry with a larger buffer.
  if (room < needed) return ERROR_MORE_DATA;
  // c_str() ends in a NUL, so copying `needed` bytes of a REG_SZ value includes its terminator.
  std::memcpy(data, view->entry.data.c_str(), needed);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI SetValue(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE *data, DWORD size) {
  // Built from the raw bytes, so any NUL inside the size stays in the string where the check below
  // can find it.
  const std::string text(reinterpret_cast<const char *>(data), size);
  // What ICInstall writes: a string whose size counts its NUL.
  const bool asIcInstall =
      type == REG_SZ && size >= 1 && data[size - 1] == '\0' && text.find('\0') == size - 1;
  // Size 9 for "C:\x.vcm" with its final NUL passes the check. Size 8, or a NUL in the middle,
  // appends the note to the log line, so a test comparing "set" lines catches a wrongly sized
  // write.
  const std::string what = std::string("set ") + NameOf(key) + " " + text.c_str() +
                           (asIcInstall ? "" : " (not a string with its NUL)");
  current->log.push_back(what);
  FakeView *view = ViewOf(key);
  if (!view || lstrcmpiA(name, kCodecEntryName) != 0) return ERROR_INVALID_HANDLE;
  // The hook fires after the handle and name checks but before the injected status, so even a
  // refused write is reported to it.
  if (current->onWrite) current->onWrite(what);
  if (current->setStatus != ERROR_SUCCESS) return current->setStatus;
  // Storing through c_str() drops the final NUL and anything after an embedded NUL, which keeps
  // the data in the NUL-less form FakeEntry holds.
  view->entry = FakeEntry{true, type, text.c_str()};
  return ERROR_SUCCESS;
}

LSTATUS WINAPI DeleteValue(HKEY key, LPCSTR name) {
  const std::string what = std::string("delete ") + NameOf(key);
  current->log.push_back(what);
  FakeView *view = ViewOf(key);
  if (!view || lstrcmpiA(name, kCodecEntryName) != 0) return ERROR_INVALID_HANDLE;
  if (current->onWrite) current->onWrite(what);
  // setStatus does not apply to deletes; deleting a value that is absent still reaches the hook
  // and then reports ERROR_FILE_NOT_FOUND.
  if (!view->entry.present) return ERROR_FILE_NOT_FOUND;
  view->entry = FakeEntry();
  return ERROR_SUCCESS;
}

LSTATUS WINAPI CloseKey(HKEY key) {
  current->log.push_back(std::string("close ") + NameOf(key));
  if (!ViewOf(key)) return ERROR_INVALID_HANDLE;
  --current->openKeys;
  return ERROR_SUCCESS;
}

// Any bitness other than 64 is treated as 32.
std::string ProcessViewName() {
  return current->processBits == 64 ? "64" : "32";
}

BOOL VFWAPI Install(DWORD type, DWORD handler, LPARAM file, LPSTR, UINT flags) {
  const char *path = reinterpret_cast<const char *>(file);
  const std::string what = "install " + ProcessViewName() + " " + path;
  current->log.push_back(what);
  // Only a video-driver registration for this one handler is accepted; any other call is logged
  // and refused before the hook runs.
  if (type != ICTYPE_VIDEO || handler != mmioFOURCC('Z', 'V', 'N', 'R') ||
      flags != ICINSTALL_DRIVER)
    return FALSE;
  if (current->onWrite) current->onWrite(what);
  // Setting installResult to FALSE refuses the install after the hook has seen it, leaving the
  // view untouched.
  if (!current->installResult) return current->installResult;
  // The entry holds the path exactly as it was passed, so tests can tell whether the long or the
  // short form was registered.
  current->processView().entry = PathEntry(path);
  return TRUE;
}

// Has no refusal switch: a matching remove clears the entry of the process's view whether or not
// one was present.
BOOL VFWAPI Remove(DWORD type, DWORD handler, UINT) {
  const std::string what = "remove " + ProcessViewName();
  current->log.push_back(what);
  if (type != ICTYPE_VIDEO || handler != mmioFOURCC('Z', 'V', 'N', 'R')) return FALSE;
  if (current->onWrite) current->onWrite(what);
  current->processView().entry = FakeEntry();
  return TRUE;
}

DWORD WINAPI ShortPath(LPCSTR path, LPSTR shortPath, DWORD size) {
  current->log.push_back(std::string("short ") + path);
  const auto found = current->shortPaths.find(path);
  const std::string result = found == current->shortPaths.end() ? path : found->second;
  // Follows the GetShortPathNameA size rule. With a 31-character result and size 20, it returns
  // 32, the size including the NUL, and writes nothing. With enough room it returns 31.
  if (result.size() + 1 > size) return DWORD(result.size() + 1);
  std::memcpy(shortPath, result.c_str(), result.size() + 1);
  return DWORD(result.size());
}

// The initializers fill the table's members in declaration order, so this list must keep the order
// of the RegistryCalls fields.
const RegistryCalls kFakeCalls = {
    RunsOn64BitWindows, FileAttributes, OpenKey, QueryValue, SetValue,
    DeleteValue,        CloseKey,       Install, Remove,     ShortPath};

}  // namespace

FakeEntry PathEntry(const std::string &path) {
  return FakeEntry{true, REG_SZ, path};
}

FakeRegistry::FakeRegistry() {
  // A newer registry replaces an older one as the target of the calls.
  current = this;
}

FakeRegistry::~FakeRegistry() {
  current = nullptr;
}

const RegistryCalls *FakeRegistry::calls() const {
  return &kFakeCalls;
}

std::vector<std::string> FakeRegistry::Logged(const std::string &word) const {
  std::vector<std::string> lines;
  for (const std::string &line : log)
    if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line);
  return lines;
}
