/*
 * Fills a StressSource in one of two ways. Without an AVI path, it makes up a token format in
 * which token k is simply k. With a path, it reads the video stream's format, handler and
 * four-byte chunks through AVIFile. LoadStressSource pairs AVIFileInit with AVIFileExit around the
 * read and releases the stream whether the read worked or not.
 */
#include "stress_source.h"

// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstring>
#include <vector>

#include "fourcc.h"
#include "frame_formats.h"

namespace {

void MadeUpSource(const StressOptions &options, StressSource *source) {
  source->handler = kFourCCZvnr;
  source->input = TokenFormat(options.width, options.height);
  // Each token is one int32_t, four bytes.
  source->input.biSizeImage = 4;
  source->tokens.resize(size_t(options.frames));
  for (int32_t k = 0; k < options.frames; ++k) source->tokens[size_t(k)] = k;
}

bool ReadStream(PAVISTREAM stream, StressSource *source, std::string *error) {
  AVISTREAMINFOA info = {};
  LONG size = 0;
  // The first call, with no buffer, only asks for the format's size.
  AVIStreamReadFormat(stream, 0, nullptr, &size);
  std::vector<uint8_t> format(size_t(size > 0 ? size : 0));
  // A format shorter than a BITMAPINFOHEADER is refused before it is copied.
  if (AVIStreamInfoA(stream, &info, sizeof info) != AVIERR_OK ||
      format.size() < sizeof source->input ||
      AVIStreamReadFormat(stream, 0, format.data(), &size) != AVIERR_OK) {
    *error = "the video stream has no readable format";
    return false;
  }
  // The decoders state the stream by its shape alone: the header without the
  // record after it that names the run.
  std::memcpy(&source->input, format.data(), sizeof source->input);
  // biSize is set to the bare header, so the record after it in the stream's format never reaches
  // the decoder.
  source->input.biSize = sizeof source->input;
  source->handler = info.fccHandler;
  const LONG length = AVIStreamLength(stream);
  for (LONG k = 0; k < length; ++k) {
    int32_t token = -1;
    LONG bytes = 0;
    // Every chunk must be exactly four bytes; the read stops at the first that is not.
    if (AVIStreamRead(stream, k, 1, &token, sizeof token, &bytes, nullptr) != AVIERR_OK ||
        bytes != sizeof token) {
      *error = "a video chunk is not a four-byte token";
      return false;
    }
    source->tokens.push_back(token);
  }
  // An empty stream fails with its own reason.
  if (source->tokens.empty()) *error = "the video stream is empty";
  return !source->tokens.empty();
}

}  // namespace

bool LoadStressSource(const StressOptions &options, StressSource *source, std::string *error) {
  if (options.aviPath.empty()) {
    MadeUpSource(options, source);
    return true;
  }
  AVIFileInit();
  PAVISTREAM stream = nullptr;
  bool ok = false;
  if (AVIStreamOpenFromFileA(&stream, options.aviPath.c_str(), streamtypeVIDEO, 0, OF_READ,
                             nullptr) != AVIERR_OK)
    *error = "cannot open the video stream of " + options.aviPath;
  else
    ok = ReadStream(stream, source, error);
  if (stream) AVIStreamRelease(stream);
  AVIFileExit();
  return ok;
}
