// ICM_DECOMPRESS: one frame token in, the host's frame image out, fetched from
// the serving output run through the exchange region.
#include <cstring>

#include "codec_instance.h"
#include "exchange_objects.h"
#include "fourcc.h"
#include "frame_image.h"

namespace {

// A ZVNR output receives the tokens themselves. The output format learns
// their size only when they were copied.
LRESULT PassThrough(const ICDECOMPRESS &frame) {
  if (!frame.lpbiInput) return ICERR_BADFORMAT;
  const DWORD bytes = frame.lpbiInput->biSizeImage;
  if (bytes && (!frame.lpInput || !frame.lpOutput)) return ICERR_BADFORMAT;
  // A stated output size below the input's is the caller's smaller buffer.
  const DWORD stated = frame.lpbiOutput->biSizeImage;
  if (stated && stated < bytes) return ICERR_BADFORMAT;
  if (bytes) std::memmove(frame.lpOutput, frame.lpInput, bytes);
  frame.lpbiOutput->biSizeImage = bytes;
  return ICERR_OK;
}

// A token needs four bytes of input. An input format that states its size
// (AVIFile's frame reader does) and states fewer holds no token; 0 says nothing.
bool HoldsToken(const BITMAPINFOHEADER *input) {
  return !input || input->biSizeImage == 0 || input->biSizeImage >= 4;
}

// A frame the application asked for and cannot have: black in its place and
// an error, never the buffer as it was. AVIFile's frame reader
// (AVIStreamGetFrame) hands its buffer out whatever the codec answers, so the
// previous frame left there would pass for this one; DirectShow's AVI
// Decompressor fails the sample on any error. Both treat every error code
// alike, so the code is for applications that tell them apart:
// ICERR_BADFORMAT when the call asks for what does not exist (no token, a
// frame the serving run does not have, a size it does not serve), which asking
// again will not change; ICERR_ERROR when nothing is wrong with the call but no
// host answered it (none serving, the run ended, the host died or stopped
// answering), which a decompressor opened under the next run may get.
// ICERR_DONTDRAW is no choice: it tells a player to skip the frame quietly.
// The output format keeps what it stated: the size it would learn belongs to
// an image that did not come.
LRESULT NoFrame(const ICDECOMPRESS &frame, int32_t bytes, LRESULT error) {
  if (bytes > 0) std::memset(frame.lpOutput, 0, uint32_t(bytes));
  return error;
}

}  // namespace

LRESULT CodecInstance::Decompress(ICDECOMPRESS *frame, DWORD size) const {
  // A stated record size too small for the record means fields we must not
  // read; 0 states nothing.
  if (!frame || (size && size < sizeof(ICDECOMPRESS)) || !frame->lpbiOutput) return ICERR_BADFORMAT;
  BITMAPINFOHEADER &output = *frame->lpbiOutput;
  if (output.biCompression == kFourCCZvnr) return PassThrough(*frame);
  // Whether or not BEGIN came first, nothing is written into a format the
  // codec does not make: the image is 24-bit, and so is its black.
  if (output.biCompression != BI_RGB || output.biBitCount != 24) return ICERR_BADFORMAT;
  const BITMAPINFOHEADER *input = frame->lpbiInput;
  if (input && (input->biWidth != output.biWidth || input->biHeight != output.biHeight))
    return ICERR_BADFORMAT;

  // Nothing is written for a negative or overflowing count (a top-down or
  // absurd format), a missing buffer, or a buffer the caller says is smaller
  // (0 states nothing: the caller vouches for a buffer of the format's size).
  int32_t bytes = 0;
  if (!FrameImageSizeChecked(output.biWidth, output.biHeight, &bytes)) return ICERR_BADFORMAT;
  if (!frame->lpInput || (bytes && !frame->lpOutput)) return ICERR_BADFORMAT;
  const DWORD stated = output.biSizeImage;
  if (stated && stated < DWORD(bytes)) return ICERR_BADFORMAT;

  // From here the buffer holds an image of `bytes` bytes, and every way of not
  // getting the frame leaves it black.
  if (!HoldsToken(frame->lpbiInput)) return NoFrame(*frame, bytes, ICERR_BADFORMAT);
  if (!connected()) return NoFrame(*frame, bytes, ICERR_ERROR);  // no run when this opened
  // The one success is a delivered image; every other answer, whatever its
  // reason, is a frame the application does not get. The stream is known by
  // its shape: a run of another shape, or of another project than the one
  // serving when this instance opened, is not asked.
  FrameRequest request;
  request.frame = ReadFrameToken(frame->lpInput);
  request.stream.width = output.biWidth;
  request.stream.height = output.biHeight;
  const FrameReply reply = RequestFrameCopy(exchange, request, frame->lpOutput);
  if (reply != kFrameDelivered)
    return NoFrame(*frame, bytes, reply == kFrameRefused ? ICERR_BADFORMAT : ICERR_ERROR);
  output.biSizeImage = DWORD(bytes);
  return ICERR_OK;
}
