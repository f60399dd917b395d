// ICM_DECOMPRESS: one frame token in, the host's frame out in the format the
// application asked for, converted straight out of the exchange region.
#include <cstring>

#include "codec_instance.h"
#include "colour_settings.h"
#include "exchange_objects.h"
#include "fourcc.h"
#include "frame_image.h"
#include "output_format.h"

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
LRESULT NoFrame(const ICDECOMPRESS &frame, const OutputFormat &format, const ColourRules &rules,
                LRESULT error) {
  const BITMAPINFOHEADER &output = *frame.lpbiOutput;
  FillBlack(format, rules, output.biWidth, output.biHeight, static_cast<uint8_t *>(frame.lpOutput));
  return error;
}

// What the exchange hands over, where it lies in the region: converted once
// into the application's buffer.
struct Conversion {
  const OutputFormat *format;
  const ColourRules *rules;
  int32_t width, height;
  uint8_t *out;
};

void Convert(void *context, const uint8_t *image, int32_t) {
  const Conversion &c = *static_cast<const Conversion *>(context);
  ConvertFrame(*c.format, *c.rules, image, c.width, c.height, c.out);
}

}  // namespace

LRESULT CodecInstance::Decompress(ICDECOMPRESS *frame, DWORD size) const {
  // A stated record size too small for the record means fields we must not
  // read; 0 states nothing.
  if (!frame || (size && size < sizeof(ICDECOMPRESS)) || !frame->lpbiOutput) return ICERR_BADFORMAT;
  BITMAPINFOHEADER &output = *frame->lpbiOutput;
  if (output.biCompression == kFourCCZvnr) return PassThrough(*frame);
  // Whether or not BEGIN came first, nothing is written into a format the
  // codec does not make, nor at a size the format cannot hold: the same
  // list of checks as negotiation's, each before a byte is written.
  const OutputFormat *format = FindOutputFormat(output.biCompression, output.biBitCount);
  if (!format) return ICERR_BADFORMAT;
  const BITMAPINFOHEADER *input = frame->lpbiInput;
  if (input && (input->biWidth != output.biWidth || input->biHeight != output.biHeight))
    return ICERR_BADFORMAT;
  const int32_t width = output.biWidth, height = output.biHeight;
  if (!FormatAccepts(*format, width, height)) return ICERR_BADFORMAT;
  // A missing buffer, or one the caller says is smaller (0 states nothing:
  // the caller vouches for a buffer of the format's size), gets nothing.
  const int64_t bytes = FormatImageBytes(*format, width, height);
  if (!frame->lpInput || !frame->lpOutput) return ICERR_BADFORMAT;
  const DWORD stated = output.biSizeImage;
  if (stated && stated < uint64_t(bytes)) return ICERR_BADFORMAT;

  // From here the buffer holds an image of `bytes` bytes, and every way of not
  // getting the frame leaves it black in its format.
  const ColourRules rules = RulesFor(colour, height);
  if (!HoldsToken(frame->lpbiInput)) return NoFrame(*frame, *format, rules, ICERR_BADFORMAT);
  if (!connected()) return NoFrame(*frame, *format, rules, ICERR_ERROR);  // no run when this opened
  // The one success is a delivered image; every other answer, whatever its
  // reason, is a frame the application does not get. The stream is known by
  // the run its format names (a reference AVI of this build), or else by its
  // shape: a run of another shape, or of another project than the one serving
  // when this instance opened, is not asked.
  FrameRequest request;
  request.frame = ReadFrameToken(frame->lpInput);
  request.stream.width = width;
  request.stream.height = height;
  if (input)
    request.stream.identity =
        IdentityInFormat(reinterpret_cast<const uint8_t *>(input), input->biSize);
  Conversion conversion{format, &rules, width, height, static_cast<uint8_t *>(frame->lpOutput)};
  FrameSink sink;
  sink.take = &Convert;
  sink.context = &conversion;
  const FrameReply reply = RequestFrame(exchange, request, sink);
  if (reply != kFrameDelivered)
    return NoFrame(*frame, *format, rules, reply == kFrameRefused ? ICERR_BADFORMAT : ICERR_ERROR);
  output.biSizeImage = DWORD(bytes);
  return ICERR_OK;
}
