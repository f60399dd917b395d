#pragma once
// A file a tool writes, opened before the work that fills it, so that a
// path that cannot be written is told at once and with Windows' reason.
// Every failure comes back as "cannot write PATH: REASON".
#include <windows.h>

#include <cstddef>
#include <string>

struct OutputFile {
  std::string path;  // UTF-8, as the user named it
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool open() const { return handle != INVALID_HANDLE_VALUE; }
};

// Creates `path`, or empties the file that is there.
bool CreateOutputFile(const std::string &path, OutputFile *file, std::string *error);

bool WriteOutputFile(OutputFile *file, const void *bytes, size_t count, std::string *error);

// Closes the file; false when what was written could not be kept.
bool CloseOutputFile(OutputFile *file, std::string *error);

// Whether a new file can be made in `folder`: a file made and gone at once.
bool FolderTakesFiles(const std::string &folder, std::string *error);
