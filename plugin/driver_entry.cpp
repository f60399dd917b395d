#include "driver_entry.h"

bool ReadWhole(const char *value) {
  for (const char *p = value; *p; ++p)
    if (*p == ' ') return false;
  return true;
}

const char *FileNameOf(const char *path) {
  const char *name = path;
  for (const char *p = path; *p; p = CharNextA(p))
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

EntryForm CodecEntryValue(const char *path, ShortPathCall getShortPathName,
                          char (&value)[MAX_PATH]) {
  value[0] = '\0';
  if (ReadWhole(path) && lstrlenA(path) < MAX_PATH) {
    lstrcpyA(value, path);
    return EntryForm::kAsIs;
  }
  // One byte more than MAX_PATH: a result that fills it was cut short.
  char shortPath[MAX_PATH + 1] = {};
  const DWORD length = getShortPathName(path, shortPath, sizeof shortPath);
  if (length == 0 || length >= MAX_PATH) return EntryForm::kNoShortName;
  const char *longName = FileNameOf(path);
  const int folderLength = int(FileNameOf(shortPath) - shortPath);
  if (ReadWhole(longName) && folderLength + lstrlenA(longName) < MAX_PATH) {
    lstrcpynA(value, shortPath, folderLength + 1);
    lstrcpyA(value + folderLength, longName);
  } else {
    lstrcpyA(value, shortPath);
  }
  // Where the volume makes no short names the system hands the long one back.
  if (!ReadWhole(value)) {
    value[0] = '\0';
    return EntryForm::kNoShortName;
  }
  return EntryForm::kShortened;
}
