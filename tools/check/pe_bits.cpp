/*
 * Tells which bitness a program file is built for by reading its PE header. It reads the DOS
 * header, follows that header's pointer to the PE signature, and maps the machine field after the
 * signature to k32 or k64.
 */
#include "pe_bits.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

bool ReadAt(HANDLE file, DWORD offset, void *data, DWORD size) {
  if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return false;
  DWORD read = 0;
  return ReadFile(file, data, size, &read, nullptr) && read == size;
}

}  // namespace

PeBits ReadPeBits(const std::wstring &path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only a missing file or folder counts as kNoFile. Any other open failure, such as access
    // denied, counts as kNotAProgram.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PeBits::kNoFile
                                                                          : PeBits::kNotAProgram;
  }
  PeBits bits = PeBits::kNotAProgram;
  uint8_t dos[64] = {};
  uint8_t pe[6] = {};
  if (ReadAt(file, 0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z') {
    uint32_t peOffset = 0;
    std::memcpy(&peOffset, dos + 60, 4);
    if (ReadAt(file, peOffset, pe, sizeof pe) && std::memcmp(pe, "PE\0\0", 4) == 0) {
      // The two bytes after "PE\0\0" form the machine field, little-endian. Any machine other than
      // i386 or AMD64 stays kNotAProgram.
      const uint16_t machine = uint16_t(pe[4] | pe[5] << 8);
      if (machine == IMAGE_FILE_MACHINE_I386) bits = PeBits::k32;
      if (machine == IMAGE_FILE_MACHINE_AMD64) bits = PeBits::k64;
    }
  }
  CloseHandle(file);
  return bits;
}

int BitsOf(PeBits bits) {
  return bits == PeBits::k32 ? 32 : bits == PeBits::k64 ? 64 : 0;
}
