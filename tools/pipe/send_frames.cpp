/*
 * Drives one send: SendFrames starts fetching frames ahead for the chosen token range, then
 * SendFetched writes the stream header and each frame in order, keeping the counts in the SendRun;
 * EndSending must follow to stop the fetching.
 */
#include "send_frames.h"

namespace {

SendEnd Written(PipeWrite write) {
  return write == PipeWrite::kReaderClosed ? SendEnd::kReaderClosed : SendEnd::kOutputFailed;
}

SendEnd SendFetched(SendRun *run, FetchAhead *fetch) {
  const FrameEncoder &encoder = *run->encoder;
  if (!encoder.streamHeader.empty()) {
    const PipeWrite write =
        WriteToPipe(run->pipe, encoder.streamHeader.data(), int64_t(encoder.streamHeader.size()));
    if (write != PipeWrite::kWritten) return Written(write);
  }
  for (int32_t i = 0; i < run->count; ++i) {
    // Set before fetching, so after a stop endFrame names the frame not delivered or not written.
    run->endFrame = run->start + i;
    const uint8_t *encoded = NextImage(fetch);
    if (!encoded) return SendEnd::kHostStopped;
    const PipeWrite write = WriteToPipe(run->pipe, encoded, encoder.frameBytes);
    if (write != PipeWrite::kWritten) return Written(write);
    run->framesOut = i + 1;
    ShowProgress(run->progress, run->framesOut);
  }
  run->endFrame = run->start + run->count;
  return SendEnd::kDone;
}

}  // namespace

SendEnd SendFrames(SendRun *run) {
  // Reset first so a kNoThread return reports no frames.
  run->framesOut = 0;
  run->endFrame = run->start;
  if (!StartFetchAhead(&run->fetch, *run->source, *run->encoder,
                       run->avi->tokens.data() + run->start, run->count))
    return SendEnd::kNoThread;
  return SendFetched(run, &run->fetch);
}

void EndSending(SendRun *run) {
  StopFetchAhead(&run->fetch);
}
