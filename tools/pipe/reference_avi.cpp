/*
 * Opens the file, parses its RIFF structure through a read callback over the FileReader, then
 * takes the run identity from the video format bytes.
 */
#include "reference_avi.h"

#include "file_reader.h"

namespace {

bool ReadFromFile(void *reader, int64_t offset, void *out, size_t bytes) {
  return ReadAt(static_cast<FileReader *>(reader), offset, out, bytes);
}

}  // namespace

bool ReadReferenceAvi(const std::string &path, ReferenceAvi *avi, std::string *error) {
  *avi = ReferenceAvi();
  FileReader file;
  if (!OpenFileReader(path, &file)) {
    *error = path + ": cannot be opened";
    return false;
  }
  RiffSource source;
  source.context = &file;
  source.read = ReadFromFile;
  std::string reason;
  const bool read = ReadReferenceAviContents(source, file.size, avi, &reason);
  // Closed before the result is checked, so both paths release it.
  CloseFileReader(&file);
  if (!read) {
    *error = path + ": " + reason;
    return false;
  }
  avi->identity = IdentityInFormat(avi->videoFormat.data(), avi->videoFormat.size());
  return true;
}
