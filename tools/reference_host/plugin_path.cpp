#include "plugin_path.h"

#include <windows.h>

#include "console_text.h"

bool ToAnsiExactly(const std::wstring &wide, std::string *ansi) {
  ansi->clear();
  if (wide.empty()) return true;
  const UINT codePage = GetACP();
  // UTF-8 as the ANSI code page says everything, and takes neither flag.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL *defaultUsed = utf8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), nullptr, 0,
                                         nullptr, defaultUsed);
  if (length <= 0 || usedDefault) return false;
  ansi->assign(size_t(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), &(*ansi)[0], length, nullptr,
                      defaultUsed);
  // The way back must give the same name, whatever the conversion let pass.
  std::wstring back(wide.size(), L'\0');
  const int backLength =
      MultiByteToWideChar(CP_ACP, 0, ansi->data(), length, &back[0], int(back.size()));
  if (usedDefault || backLength != int(wide.size()) || back != wide) {
    ansi->clear();
    return false;
  }
  return true;
}

bool PluginOutputPath(const std::wstring &fullPath, std::string *ansi, std::string *error) {
  if (ToAnsiExactly(fullPath, ansi)) return true;
  ansi->clear();
  const std::string refused = "the output path " + Narrow(fullPath) +
                              " cannot be given to the plug-in, which takes paths in the ANSI "
                              "code page, here " +
                              std::to_string(GetACP()) + ": ";
  // The file does not exist yet, so only its folder can have a short name;
  // the file name itself must then be ANSI text.
  const size_t slash = fullPath.find_last_of(L'\\');
  std::string nameAnsi;
  if (slash == std::wstring::npos || !ToAnsiExactly(fullPath.substr(slash + 1), &nameAnsi)) {
    *error = refused + "the code page cannot write the file name; choose one it can";
    return false;
  }
  const std::wstring folder = fullPath.substr(0, slash);
  const DWORD needed = GetShortPathNameW(folder.c_str(), nullptr, 0);
  std::wstring shortFolder(needed, L'\0');
  const DWORD length = needed > 0 ? GetShortPathNameW(folder.c_str(), &shortFolder[0], needed) : 0;
  shortFolder.resize(length > 0 && length < needed ? length : 0);
  std::string folderAnsi;
  if (shortFolder.empty() || !ToAnsiExactly(shortFolder, &folderAnsi)) {
    *error = refused +
             "the code page cannot write the folder's name, and the folder has no short name "
             "that it can; choose a folder whose name it can write";
    return false;
  }
  *ansi = folderAnsi + "\\" + nameAnsi;
  return true;
}
