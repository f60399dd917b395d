// Which pairs of formats the codec decodes: ZVNR token video in, a 24-bit
// bitmap of the same size out (or the tokens themselves, passed through).
#include <cstring>

#include "codec_instance.h"
#include "fourcc.h"
#include "frame_image.h"

namespace {

// A stated image size is the caller's buffer, and 0 states nothing. A 24-bit
// image has its rows padded to four bytes: a buffer sized without the padding
// (as DirectShow's AVI Decompressor under Wine sizes its samples for widths
// such as 1366 or 322) can never be filled. Refused when it is proposed, it
// fails the connection instead of every frame after it.
bool StatedSizeTooSmall(const BITMAPINFOHEADER &output) {
  int32_t bytes = 0;
  return output.biCompression == BI_RGB && output.biSizeImage != 0 &&
         FrameImageSizeChecked(output.biWidth, output.biHeight, &bytes) &&
         output.biSizeImage < DWORD(bytes);
}

// The one ordered list of checks behind QUERY and BEGIN. A query may leave the
// output open ("can you decode this at all?"); a begin may not. Neither
// writes to the formats it is asked about.
LRESULT CheckFormats(const BITMAPINFOHEADER *input, const BITMAPINFOHEADER *output,
                     bool outputRequired) {
  if (!input) return ICERR_BADFORMAT;
  if (input->biCompression != kFourCCZvnr) return ICERR_BADFORMAT;
  if (!output) return outputRequired ? ICERR_BADFORMAT : ICERR_OK;
  if (output->biCompression != BI_RGB && output->biCompression != kFourCCZvnr)
    return ICERR_BADFORMAT;
  if (output->biBitCount != 24) return ICERR_BADFORMAT;
  if (output->biWidth != input->biWidth) return ICERR_BADFORMAT;
  if (output->biHeight != input->biHeight) return ICERR_BADFORMAT;
  if (StatedSizeTooSmall(*output)) return ICERR_BADFORMAT;
  return ICERR_OK;
}

}  // namespace

LRESULT CodecInstance::DecompressQuery(const BITMAPINFOHEADER *input,
                                       const BITMAPINFOHEADER *output) {
  return CheckFormats(input, output, false);
}

LRESULT CodecInstance::DecompressGetFormat(const BITMAPINFOHEADER *input,
                                           BITMAPINFOHEADER *output) {
  if (!input) return ICERR_BADFORMAT;
  if (!output) return sizeof(BITMAPINFOHEADER);
  // Read before clearing: a caller may ask for the proposal in place.
  const LONG width = input->biWidth;
  const LONG height = input->biHeight;
  std::memset(output, 0, sizeof(BITMAPINFOHEADER));
  output->biSize = sizeof(BITMAPINFOHEADER);
  output->biWidth = width;
  output->biHeight = height;
  output->biPlanes = 1;
  output->biBitCount = 24;
  output->biCompression = BI_RGB;
  return ICERR_OK;
}

LRESULT CodecInstance::DecompressBegin(const BITMAPINFOHEADER *input,
                                       const BITMAPINFOHEADER *output) {
  return CheckFormats(input, output, true);
}

LRESULT CodecInstance::DecompressEnd() {
  return ICERR_OK;
}
