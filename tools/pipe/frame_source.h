#pragma once
// The serving run as the pipe's source of frames: the exchange's client role
// of shared/, with the guard record, which says whether a run serves and what
// it serves, so that a reference AVI of another run is refused before any
// frame is asked for.
#include <cstdint>

#include "exchange_objects.h"
#include "reference_avi.h"

enum class SourceCheck {
  kReady,
  kNoRun,         // no exchange objects, or no run serving through them
  kUnguardedRun,  // a run serves without the guard record: what it serves cannot be checked
  kOtherRun,      // the run serves frames of another shape, count or rate, or is another run
};

struct FrameSource {
  ExchangeClient objects;
  RunShape stream;            // what the reference AVI says of its video
  int32_t imageBytes = 0;     // of one frame of the reference AVI
  int32_t runImageBytes = 0;  // what the guard says the run serves
  int32_t runFrameCount = 0;
  // The serving run has the file's shape, length and rate, and is still
  // another run than the one that wrote it (another output of the project).
  bool otherRunOnly = false;
};

SourceCheck OpenFrameSource(const ReferenceAvi &avi, FrameSource *source);
void CloseFrameSource(FrameSource *source);

// Hands the frame of `token` to `sink` where it lies in the exchange region;
// false when the run did not deliver it, whatever the reason.
bool FetchFrame(FrameSource &source, int32_t token, const FrameSink &sink);
