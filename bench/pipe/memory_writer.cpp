/*
 * Writes the stream header, then `count` frames cycling through the prepared ones; an unopened
 * pipe returns 2, and the first failed write returns 1.
 */
#include "memory_writer.h"

#include "output_pipe.h"

int WriteFromMemory(const PreparedOutput &prepared, int32_t count) {
  OutputPipe pipe;
  if (!OpenOutputPipe(&pipe)) return 2;
  const std::string &header = prepared.streamHeader;
  if (WriteToPipe(&pipe, header.data(), int64_t(header.size())) != PipeWrite::kWritten) return 1;
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> &frame = prepared.frames[size_t(i) % prepared.frames.size()];
    if (WriteToPipe(&pipe, frame.data(), int64_t(frame.size())) != PipeWrite::kWritten) return 1;
  }
  return 0;
}
