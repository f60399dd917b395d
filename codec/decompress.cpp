// ICM_DECOMPRESS: one frame token in, the host's frame out in the format the
// application asked for, converted straight out of the exchange region.
#include <cstddef>
#include <cstring>

#include "codec_instance.h"
#include "colour_settings.h"
#include "exchange_objects.h"
#include "fourcc.h"
#include "frame_image.h"
#include "output_format.h"
#include "run_identity.h"

namespace {

// A ZVNR output receives the tokens themselves. The output format learns
// their size only when they were copied.
LRESULT PassThrough(const ICDECOMPRESS &frame) {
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
bool HoldsToken(const BITMAPINFOHEADER &input) {
  return input.biSizeImage == 0 || input.biSizeImage >= 4;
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

// The smallest page of x86 and x64 Windows: protection never changes within one.
constexpr uintptr_t kPageBytes = 4096;

// The run the input format names. Its biSize says how far the format goes,
// but a caller may copy the header alone and keep biSize: the record after it
// is read only where the memory is there to read, and a format cut short is
// taken for one of an earlier build, which names no run.
RunIdentity IdentityOfInput(const BITMAPINFOHEADER &input) {
  if (input.biSize < kIdentifiedFormatBytes) return RunIdentity();
  const auto *first = reinterpret_cast<const uint8_t *>(&input);
  // Memory is readable page by page, and the format checks have read the
  // header up to its image size already: a record on that page needs no look
  // (no call per frame).
  const uintptr_t checkedEnd =
      uintptr_t(first) + offsetof(BITMAPINFOHEADER, biSizeImage) + sizeof input.biSizeImage - 1;
  const uintptr_t recordEnd = uintptr_t(first) + kIdentifiedFormatBytes - 1;
  if (checkedEnd / kPageBytes == recordEnd / kPageBytes)
    return IdentityInFormat(first, input.biSize);
  MEMORY_BASIC_INFORMATION region = {};
  if (VirtualQuery(first, &region, sizeof region) != sizeof region) return RunIdentity();
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const auto *end = static_cast<const uint8_t *>(region.BaseAddress) + region.RegionSize;
  if (region.State != MEM_COMMIT || !(region.Protect & readable) ||
      (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
      end - first < ptrdiff_t(kIdentifiedFormatBytes))
    return RunIdentity();
  return IdentityInFormat(first, input.biSize);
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

LRESULT CodecInstance::Decompress(ICDECOMPRESS *frame, DWORD size) {
  // A stated record size too small for the record means fields we must not
  // read; 0 states nothing.
  if (!frame || (size && size < sizeof(ICDECOMPRESS))) return ICERR_BADFORMAT;
  // Whether or not BEGIN came first, nothing is written into a pair of formats
  // that BEGIN refuses (no input format or not this codec's, a format the codec
  // does not make, a size it cannot hold, a stated buffer too small for it):
  // negotiation's own list of checks, before a byte is written.
  if (DecompressBegin(frame->lpbiInput, frame->lpbiOutput) != ICERR_OK) return ICERR_BADFORMAT;
  BITMAPINFOHEADER &output = *frame->lpbiOutput;
  if (output.biCompression == kFourCCZvnr) return PassThrough(*frame);
  // Accepted, so the colour library's table holds the format at this size.
  const OutputFormat *format = FindOutputFormat(output.biCompression, output.biBitCount);
  const int32_t width = output.biWidth, height = output.biHeight;
  const int64_t bytes = FormatImageBytes(*format, width, height);
  // A missing buffer gets nothing.
  if (!frame->lpInput || !frame->lpOutput) return ICERR_BADFORMAT;

  // From here the buffer holds an image of `bytes` bytes, and every way of not
  // getting the frame leaves it black in its format.
  const ColourRules rules = RulesFor(colour, height);
  if (!HoldsToken(*frame->lpbiInput)) return NoFrame(*frame, *format, rules, ICERR_BADFORMAT);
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
  request.stream.identity = IdentityOfInput(*frame->lpbiInput);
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
