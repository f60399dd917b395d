#include <windows.h>

#include "check_steps.h"
#include "console_text.h"
#include "pe_bits.h"

namespace {

std::string ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = 0;
  while ((n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()))) == path.size())
    path.resize(path.size() * 2);
  return Narrow(path.substr(0, n));
}

}  // namespace

std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The shipped names: zvcheck.exe is the 32-bit check, zvcheck64.exe the 64-bit one.
std::string CheckName(int bits) {
  return bits == 64 ? "zvcheck64.exe" : "zvcheck.exe";
}

// The other bitness's check beside this one, when it is there and of that bitness.
std::string OtherCheck() {
  const int other = kOwnBits == 64 ? 32 : 64;
  const std::string path = FolderOf(ProgramPath()) + "\\" + CheckName(other);
  return BitsOf(ReadPeBits(Widen(path))) == other ? path : std::string();
}

Finding Works(const std::string &what) {
  Finding f;
  f.what = what;
  return f;
}

Finding Fault(CheckStatus status, const std::string &what, const std::string &cause,
              const std::string &todo) {
  Finding f;
  f.works = false;
  f.status = status;
  f.what = what;
  f.cause = cause;
  f.todo = todo;
  return f;
}
