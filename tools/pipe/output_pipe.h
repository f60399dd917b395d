#pragma once
// Standard output as the pipe to the encoder: written through its handle in
// binary, whole buffers at a time.
#include <windows.h>

#include <cstdint>

enum class PipeWrite { kWritten, kReaderClosed, kFailed };

struct OutputPipe {
  HANDLE handle = nullptr;
  DWORD lastError = 0;  // of the write that failed
};

// False when there is no standard output or it is a console, where binary
// frames would only garble the screen. Any other character device (the null
// device, NUL or /dev/null) is an output like a file.
bool OpenOutputPipe(OutputPipe *pipe);

// Writes all `bytes`; a reader that closed its end is told apart from other
// failures, so the caller can say which it was.
PipeWrite WriteToPipe(OutputPipe *pipe, const void *data, int64_t bytes);
