#pragma once
// Reads at given offsets of a file of any size, through a buffer that serves
// the many small reads of a walk along its chunk headers.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct FileReader {
  HANDLE file = INVALID_HANDLE_VALUE;
  int64_t size = 0;
  std::vector<uint8_t> buffer;
  int64_t bufferStart = 0;
  size_t bufferBytes = 0;
};

// `path` in UTF-8.
bool OpenFileReader(const std::string &path, FileReader *reader);
void CloseFileReader(FileReader *reader);

// Reads `bytes` at `offset`; false when the file ends first or a read fails.
bool ReadAt(FileReader *reader, int64_t offset, void *out, size_t bytes);
