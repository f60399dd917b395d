#pragma once
// The driver list in its two views, the compressor manager and the file
// system, as a run's registrations see them through their call table: every
// call is logged, and any can be refused.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "codec_registration.h"

struct FakeEntry {
  bool present = false;
  DWORD type = REG_SZ;
  std::string data;  // for REG_SZ without its NUL
};

// A REG_SZ entry naming path.
FakeEntry PathEntry(const std::string &path);

struct FakeView {
  bool keyExists = true;
  FakeEntry entry;
};

struct FakeRegistry {
  bool on64BitWindows = true;
  DWORD fileAttributes = FILE_ATTRIBUTE_NORMAL;  // INVALID_FILE_ATTRIBUTES: no such file
  FakeView view64;                               // KEY_WOW64_64KEY
  FakeView view32;                               // KEY_WOW64_32KEY
  LSTATUS openStatus = ERROR_SUCCESS;
  LSTATUS queryStatus = ERROR_SUCCESS;
  LSTATUS setStatus = ERROR_SUCCESS;
  // ICInstall and ICRemove act on the view of this bitness, as they do in a
  // process of that bitness.
  int processBits = 32;
  // The short form of a path, as GetShortPathNameA gives it; a path not in
  // the map is its own short form, as on a volume that makes no short names.
  std::map<std::string, std::string> shortPaths;
  BOOL installResult = TRUE;
  // "open 64", "query 64", "set 64 C:\x.vcm", "delete 64", "close 64", "files C:\x.vcm",
  // "install 32 C:\x.vcm", "remove 32", "short C:\x y.vcm"...
  std::vector<std::string> log;
  // Called at each set and delete, before it takes effect.
  void (*onWrite)(const std::string &what) = nullptr;

  // Makes this registry the one the table's calls act on, for its lifetime.
  FakeRegistry();
  ~FakeRegistry();
  FakeRegistry(const FakeRegistry &) = delete;
  FakeRegistry &operator=(const FakeRegistry &) = delete;

  const RegistryCalls *calls() const;
  FakeView &processView() { return processBits == 64 ? view64 : view32; }
  // The log lines starting with the word, e.g. Logged("set").
  std::vector<std::string> Logged(const std::string &word) const;
  int openKeys = 0;  // opened and not closed yet
};
