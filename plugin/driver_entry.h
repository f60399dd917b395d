#pragma once
// The driver list's entry for the codec, as every side reads and writes it:
// the plug-in's run, and the install check. The system's driver loader takes
// what follows the first space of an entry as the driver's arguments and
// loads the rest, so a path with a space ("C:\Program Files\...") must be
// named in a form that has none.
#include <windows.h>

// Where the system's codec lookup reads the driver list, and our entry's name
// in it: the key and value ICInstall writes for ICTYPE_VIDEO and ZVNR.
constexpr char kDriversKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
constexpr char kCodecEntryName[] = "vidc.ZVNR";

// The file names the setup program installs the codecs under: the 32-bit
// one, named in the 32-bit view, and the 64-bit one, named in the 64-bit view.
constexpr const char *kInstalledCodecNames[] = {"Zelvanoor.vcm", "Zelvanoor64.vcm"};

enum class EntryForm {
  kAsIs,         // the path has no space and is the value itself
  kShortened,    // the value is the path's short form
  kNoShortName,  // the volume gives the path no short form without a space
};

// GetShortPathNameA, or a test's stand-in for it.
typedef DWORD(WINAPI *ShortPathCall)(LPCSTR longPath, LPSTR shortPath, DWORD size);

// The value naming the codec file at `path` that the driver loader reads
// whole: the path as it is when it has no space; otherwise its folder's short
// (8.3) form followed by the file's own name, as the setup program writes it
// (the file name says whose codec the entry names), or the short form of the
// whole path where the file name itself has a space. The file must exist for
// a short form to be found. kNoShortName leaves `value` empty.
EntryForm CodecEntryValue(const char *path, ShortPathCall getShortPathName,
                          char (&value)[MAX_PATH]);

// True when the driver loader would take `value` whole: it has no space.
bool ReadWhole(const char *value);

// The file name at the end of a path (after its last backslash, slash or colon).
const char *FileNameOf(const char *path);
