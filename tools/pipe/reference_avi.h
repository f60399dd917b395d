#pragma once
// What the pipe needs of a reference AVI, in either form (AVI 1.0, or AVI 2.0
// with its audio in parts): the video stream's shape and rate, the frame token
// of every video chunk, and where the audio lies, read from the file's RIFF
// structure by avi_format's reader; and the run that wrote it. No codec is
// involved, so none needs to be registered.
#include <string>

#include "reference_avi_reader.h"
#include "run_identity.h"

struct ReferenceAvi : ReferenceAviContents {
  RunIdentity identity;  // the run that wrote it; unstated in files of earlier builds
};

// Reads the file at `path`. False, with a one-line reason in `error`, when it
// cannot be read or is no reference AVI (ReadReferenceAviContents).
bool ReadReferenceAvi(const std::string &path, ReferenceAvi *avi, std::string *error);
