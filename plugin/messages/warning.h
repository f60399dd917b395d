#pragma once
// What went wrong, as the boxes tell it: the cause and the facts the text
// names. The texts themselves are in warning_texts.h.
#include <windows.h>

#include <cstdint>
#include <string>

enum class Language { kEnglish, kJapanese };

enum class Cause {
  kAnotherOutputServing,  // another run holds the exchange's names
  kCodecFileMissing,      // file: the codec that should lie beside the plug-in
  kRegistrationRefused,   // the run serves anyway; nothing is installed
  kCodecFolderUnnamable,  // file: the plug-in's folder, whose path has a space and
                          // no short form; the run serves anyway
  kMappingFailed,         // width, height, frameBytes: the frame the region is for
  kSyncObjectsFailed,
  kAviFailed,     // file: the output path; aviReason and the codes: why
  kNoRoomOnDisk,  // file: the output path; bytesNeeded, bytesFree: the room
                  // the file takes and the room its disk has
};

// Why the reference AVI could not be written where the system gives no reason.
enum class AviReason {
  kSystem,       // result and systemError tell
  kTooLarge,     // the project is beyond what an AVI file can describe
  kNoAudioData,  // the host delivered sample frames without their data
};

struct Warning {
  Cause cause = Cause::kAviFailed;
  std::wstring file;
  int32_t width = 0;
  int32_t height = 0;
  int64_t frameBytes = 0;
  int64_t bytesNeeded = 0;
  int64_t bytesFree = 0;
  AviReason aviReason = AviReason::kSystem;
  HRESULT result = S_OK;  // the failed call's result
  DWORD systemError = 0;  // GetLastError right after it
};
