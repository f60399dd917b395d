// Which pairs of formats the codec decodes: ZVNR token video in; out, a
// bitmap of the same size in any format of the colour library (RGB24 first,
// RGB32 and the YUV formats), or the tokens themselves, passed through.
#include "codec_instance.h"
#include "fourcc.h"
#include "frame_formats.h"
#include "output_format.h"

namespace {

// The one ordered list of checks behind QUERY and BEGIN (ICM_DECOMPRESS asks
// BEGIN before it writes). A query may leave the output open ("can you
// decode this at all?"); a begin may not. Neither writes to the formats it is
// asked about. A stated image size is the caller's buffer, and 0 states
// nothing; one smaller than the format's (as DirectShow's AVI Decompressor
// under Wine states for 24-bit widths such as 1366, without the rows'
// padding) can never be filled, and refused when it is proposed it fails the
// connection instead of every frame after it.
LRESULT CheckFormats(const BITMAPINFOHEADER *input, const BITMAPINFOHEADER *output,
                     bool outputRequired) {
  if (!input) return ICERR_BADFORMAT;
  if (input->biCompression != kFourCCZvnr) return ICERR_BADFORMAT;
  if (!output) return outputRequired ? ICERR_BADFORMAT : ICERR_OK;
  if (output->biWidth != input->biWidth) return ICERR_BADFORMAT;
  if (output->biHeight != input->biHeight) return ICERR_BADFORMAT;
  if (output->biCompression == kFourCCZvnr)
    return output->biBitCount == 24 ? ICERR_OK : ICERR_BADFORMAT;
  const OutputFormat *format = FindOutputFormat(output->biCompression, output->biBitCount);
  if (!format) return ICERR_BADFORMAT;
  if (!FormatAccepts(*format, output->biWidth, output->biHeight)) return ICERR_BADFORMAT;
  const int64_t bytes = FormatImageBytes(*format, output->biWidth, output->biHeight);
  if (output->biSizeImage != 0 && output->biSizeImage < uint64_t(bytes)) return ICERR_BADFORMAT;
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
  *output = BitmapHeader(BI_RGB, 24, width, height);
  return ICERR_OK;
}

LRESULT CodecInstance::DecompressBegin(const BITMAPINFOHEADER *input,
                                       const BITMAPINFOHEADER *output) {
  return CheckFormats(input, output, true);
}

LRESULT CodecInstance::DecompressEnd() {
  return ICERR_OK;
}
