#pragma once
#include <windows.h>

// The codec driver lies beside the plug-in with the same base name and the
// extension ".vcm". Empty when the module's own path gives no usable name.
extern char codecPath[MAX_PATH];

// The codec of the other bitness, for the programs that cannot load ours: from
// a 32-bit plug-in "zelvanoor.zvo" it is "zelvanoor64.vcm", from a 64-bit
// plug-in "zelvanoor64.zvo" it is "zelvanoor.vcm". Empty when there is none
// (a 64-bit plug-in whose base name does not end in "64").
extern char otherCodecPath[MAX_PATH];

// Fills codecPath and otherCodecPath from the plug-in module's file name. A
// path that the system cut short, or one that does not end in a dot and three
// characters, leaves both empty so that no garbage is ever registered.
void ComputeCodecPath(HMODULE module);

// The rule itself, on a given module path; false when it gives no codec path.
bool CodecPathFromModulePath(const char *modulePath, char (&result)[MAX_PATH]);

// True when a file (not a folder) lies at `path`, as the attributes that
// getFileAttributes reads say; false for an empty path. A plug-in copied
// without its codec must not register a codec that is not there.
bool CodecFilePresent(const char *path,
                      DWORD(WINAPI *getFileAttributes)(LPCSTR path) = GetFileAttributesA);

// The rule for the other bitness, from a plug-in of pluginBits (32 or 64);
// false when it gives no codec path.
bool OtherBitnessCodecPathFromModulePath(const char *modulePath, int pluginBits,
                                         char (&result)[MAX_PATH]);
