/*
 * Derives the codec driver paths from the plug-in module's path. The own codec swaps a dot and
 * three characters for ".vcm". The other bitness's codec adds "64" before the extension, or strips
 * it from the end of the name. ComputeCodecPath fills both globals and empties each one that no
 * rule yields.
 */
#include "codec_path.h"

#include <cstring>

char codecPath[MAX_PATH];
char otherCodecPath[MAX_PATH];

bool CodecFilePresent(const char *path, DWORD(WINAPI *getFileAttributes)(LPCSTR path)) {
  if (path[0] == '\0') return false;
  const DWORD attributes = getFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CodecPathFromModulePath(const char *modulePath, char (&result)[MAX_PATH]) {
  const int n = lstrlenA(modulePath);
  // Five characters is the least a name before ".xyz" needs; names of MAX_PATH or more would not
  // fit the result.
  if (n < 5 || n >= MAX_PATH) return false;
  const char *extension = modulePath + n - 4;
  if (extension[0] != '.') return false;
  for (int i = 1; i < 4; ++i)
    if (extension[i] == '\\' || extension[i] == '/' || extension[i] == ':' || extension[i] == '.')
      return false;
  if (extension[-1] == '\\' || extension[-1] == '/' || extension[-1] == ':')
    return false;  // ".abc" alone is no base name
  lstrcpyA(result, modulePath);
  lstrcpyA(result + n - 4, ".vcm");
  return true;
}

bool OtherBitnessCodecPathFromModulePath(const char *modulePath, int pluginBits,
                                         char (&result)[MAX_PATH]) {
  char own[MAX_PATH];
  if (!CodecPathFromModulePath(modulePath, own)) return false;
  const int extension = lstrlenA(own) - 4;  // where ".vcm" starts
  if (pluginBits == 32) {
    // The 32-bit rule makes the name two characters longer, and the terminating NUL must still
    // fit.
    if (extension + 2 + 4 >= MAX_PATH) return false;
    lstrcpyA(result, own);
    lstrcpyA(result + extension, "64.vcm");
    return true;
  }
  // "64" must end the base name and leave a name before it.
  const char *suffix = own + extension - 2;
  // For "zelvanoor64.vcm", `extension` is 11 and `suffix` points at "64".
  if (extension < 3 || suffix[0] != '6' || suffix[1] != '4') return false;
  if (suffix[-1] == '\\' || suffix[-1] == '/' || suffix[-1] == ':' || suffix[-1] == '.')
    return false;
  lstrcpyA(result, own);
  lstrcpyA(result + extension - 2, ".vcm");
  return true;
}

void ComputeCodecPath(HMODULE module) {
  // One byte more than MAX_PATH: a result that fills it was cut short.
  char modulePath[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(module, modulePath, sizeof modulePath);
  codecPath[0] = '\0';
  otherCodecPath[0] = '\0';
  // The buffer holds MAX_PATH + 1 bytes, so a cut-short name and one too long for codecPath both
  // land here.
  if (length == 0 || length >= MAX_PATH) return;
  if (!CodecPathFromModulePath(modulePath, codecPath)) {
    codecPath[0] = '\0';
    return;
  }
  if (!OtherBitnessCodecPathFromModulePath(modulePath, int(sizeof(void *) * 8), otherCodecPath))
    otherCodecPath[0] = '\0';
}
