#pragma once
// What the registry says about the install: the codec's entry in a view of
// the driver list, and where the setup program put the plug-in.
#include <windows.h>

#include <string>

struct CodecEntry {
  bool present = false;
  std::string value;  // as the entry holds it, in UTF-8
};

// vidc.ZVNR in the driver list of `view` (KEY_WOW64_64KEY or KEY_WOW64_32KEY).
CodecEntry ReadCodecEntry(REGSAM view);

// The plug-in folder and bitness the setup program recorded; false when it
// recorded none.
struct SetupRecord {
  std::string pluginFolder;  // UTF-8
  int pluginBits = 0;        // 32 or 64; 0 when the record does not say
};
bool ReadSetupRecord(SetupRecord *record);

// Whether this Windows has a 64-bit view (it is 64-bit), from either bitness.
bool WindowsIs64Bit();
