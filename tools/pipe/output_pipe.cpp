#include "output_pipe.h"

namespace {

// One call may be given less than it asked to write; large pieces also keep
// a pipe to a slow reader from holding one huge request.
constexpr DWORD kPieceBytes = 1 << 20;

// Windows says ERROR_NO_DATA or ERROR_BROKEN_PIPE; Wine, writing to a Unix
// pipe whose reader has gone, ERROR_PIPE_NOT_CONNECTED.
bool ReaderClosed(DWORD error) {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

bool OpenOutputPipe(OutputPipe *pipe) {
  pipe->handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!pipe->handle || pipe->handle == INVALID_HANDLE_VALUE) return false;
  // Only the console itself knows it is one: the null device and a serial
  // port are character devices too, and writing a run into the null device is
  // how a user times it.
  DWORD mode;
  return !GetConsoleMode(pipe->handle, &mode);
}

PipeWrite WriteToPipe(OutputPipe *pipe, const void *data, int64_t bytes) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  while (bytes > 0) {
    const DWORD piece = bytes < kPieceBytes ? DWORD(bytes) : kPieceBytes;
    DWORD written = 0;
    if (!WriteFile(pipe->handle, p, piece, &written, nullptr) || written == 0) {
      pipe->lastError = GetLastError();
      return ReaderClosed(pipe->lastError) ? PipeWrite::kReaderClosed : PipeWrite::kFailed;
    }
    p += written;
    bytes -= written;
  }
  return PipeWrite::kWritten;
}
