#pragma once
// The frames of a run, from the serving host through the encoder to the pipe,
// whole and in order; a frame the host does not deliver ends the stream
// there, and is never replaced by another.
#include <cstdint>

#include "fetch_ahead.h"
#include "frame_encoder.h"
#include "frame_source.h"
#include "output_pipe.h"
#include "progress_line.h"
#include "reference_avi.h"

enum class SendEnd { kDone, kHostStopped, kReaderClosed, kOutputFailed, kNoThread };

struct SendRun {
  const ReferenceAvi *avi = nullptr;
  FrameSource *source = nullptr;
  OutputPipe *pipe = nullptr;
  FrameEncoder *encoder = nullptr;
  ProgressLine *progress = nullptr;
  int32_t start = 0, count = 0;
  // What happened: frames that went out whole, and the frame the run ended at.
  int32_t framesOut = 0;
  int32_t endFrame = 0;
  FetchAhead fetch;
};

// Sends the frames; returns as soon as the stream has ended, so that the
// caller can say why at once.
SendEnd SendFrames(SendRun *run);

// Then ends the fetching, which waits for a request still in flight.
void EndSending(SendRun *run);
