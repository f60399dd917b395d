#pragma once
// A run's codec registrations. The system loads a codec only into processes
// of its own bitness, and on 64-bit Windows each bitness's processes read
// their own view of the driver list, so a run registers its own codec
// (ICInstall, in its own view) and, where the other bitness's codec lies
// beside the plug-in, the same entry for that file in the other view, reached
// with the view flag. The other bitness's entry is an optional part: when it
// cannot be made, the run goes on for the programs of its own bitness.
//
// Where the setup program has installed the codec, a view's entry names a
// file called Zelvanoor.vcm by its full path; the run then leaves that entry
// as it is, from its start to its end, and needs no codec beside the plug-in.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include "driver_entry.h"

// The system calls the registration makes. A run uses kSystemRegistryCalls; a
// test gives its own table to see which entries a run writes and removes.
struct RegistryCalls {
  // Whether this 32-bit process runs on 64-bit Windows; false where the
  // system has no such call, which only 32-bit Windows lacks.
  bool (*runsOn64BitWindows)();
  DWORD(WINAPI *getFileAttributes)(LPCSTR path);
  LSTATUS(WINAPI *openKey)(HKEY parent, LPCSTR name, DWORD options, REGSAM access, PHKEY key);
  LSTATUS(WINAPI *queryValue)
  (HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
  LSTATUS(WINAPI *setValue)
  (HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
  LSTATUS(WINAPI *deleteValue)(HKEY key, LPCSTR name);
  LSTATUS(WINAPI *closeKey)(HKEY key);
  // The compressor manager's registration in the process's own view.
  BOOL(VFWAPI *install)(DWORD type, DWORD handler, LPARAM file, LPSTR description, UINT flags);
  BOOL(VFWAPI *remove)(DWORD type, DWORD handler, UINT flags);
  // The short form of a codec's path, for an entry the driver loader reads whole.
  ShortPathCall getShortPathName;
};

extern const RegistryCalls kSystemRegistryCalls;

// A run's entry in the other bitness's view, from its registration to its
// removal. calls and pluginBits stay as set; the rest is the run's.
struct OtherBitnessCodec {
  const RegistryCalls *calls = &kSystemRegistryCalls;
  int pluginBits = int(sizeof(void *) * 8);  // the bitness of the plug-in itself
  REGSAM view = 0;                           // KEY_WOW64_64KEY or KEY_WOW64_32KEY once written
  char path[MAX_PATH] = {};                  // the written entry's value
};

enum class OtherBitnessResult {
  kWritten,       // the entry names codecPath now
  kInstalled,     // the setup program's entry is there and stays as it is
  kNoOtherView,   // 32-bit Windows: no program of the other bitness exists
  kNoCodecFile,   // no codec of the other bitness beside the plug-in
  kOtherProduct,  // the entry names another product's file and stays as it is
  kRefused,       // the registry did not take the entry; nothing was written
  kNoShortName,   // the path has a space and no short form: nothing was written
};

enum class OwnCodecResult {
  kNone,         // not tried yet, or removed
  kRegistered,   // ICInstall took codecPath; the run removes it at its end
  kInstalled,    // the setup program's entry is there and stays as it is
  kNoCodecFile,  // nothing installed, and no codec beside the plug-in
  kRefused,      // nothing installed, and the registry did not take ours
  kNoShortName,  // nothing installed, and the codec's path has a space and no
                 // short form: no entry could name it, so none was made
};

// A run's registrations from RegisterCodecs to RemoveCodecs. calls and
// pluginBits stay as set, for both views; the rest is the run's.
struct CodecRegistration {
  const RegistryCalls *calls = &kSystemRegistryCalls;
  int pluginBits = int(sizeof(void *) * 8);
  OwnCodecResult own = OwnCodecResult::kNone;
  OtherBitnessResult otherResult = OtherBitnessResult::kNoCodecFile;
  OtherBitnessCodec other;
};

// True when a codec of the run's, own or other, lies where no entry can name
// it: the user must hear that applications cannot find it from this folder.
bool CodecFolderUnnamable(const CodecRegistration &registration);

// Registers the codec at codecPath for the programs of the plug-in's own
// bitness unless the setup program has installed it, by a value the driver
// loader reads whole (CodecEntryValue), then, where it can, the
// one at otherCodecPath for the other bitness's. The other bitness's entry is
// tried whatever became of the own one.
OwnCodecResult RegisterCodecs(CodecRegistration *registration, const char *codecPath,
                              const char *otherCodecPath);

// Removes both registrations the run made, the own one first; an installed
// codec's entries stay. Safe when there are none.
void RemoveCodecs(CodecRegistration *registration);

// After the own codec is registered: on 64-bit Windows, unless the setup
// program has installed the codec there, and when codecPath names a file,
// writes the entry naming it (by CodecEntryValue) into the other bitness's
// view, replacing one of ours (a run that ended without its teardown) but never another product's.
OtherBitnessResult RegisterOtherBitnessCodec(OtherBitnessCodec *codec, const char *codecPath);

// Removes the entry the registration wrote, unless another product's has
// taken its place since. Safe when nothing was written.
void RemoveOtherBitnessCodec(OtherBitnessCodec *codec);
