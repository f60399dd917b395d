/*
 * Builds the opened AVI's stream shape from its size, length, rate and the identity record in its
 * format, then asks the exchange whether the serving run serves that stream. The verdict becomes
 * an exit code, plus a message in *why. The exchange objects are opened for this one query and
 * closed before the verdict is read. A mismatch is reported in one of three ways: as another file
 * of the same shape, as both shapes side by side, or as frame byte sizes.
 */
#include "serving_check.h"

#include "exchange_client.h"
#include "exchange_objects.h"
#include "run_identity.h"

namespace {

std::string ShapeText(int32_t width, int32_t height, int32_t frames, uint32_t rate,
                      uint32_t scale) {
  std::string text = std::to_string(width) + "x" + std::to_string(height) + ", " +
                     std::to_string(frames) + " frames";
  // The rate is shown only when scale is nonzero, e.g. "at 30000/1001 fps".
  if (scale) text += " at " + std::to_string(rate) + "/" + std::to_string(scale) + " fps";
  return text;
}

}  // namespace

ClientExit CheckServed(VideoSource &source, std::string *why) {
  const BITMAPINFOHEADER &header = *source.header();
  RunShape stream;
  stream.width = header.biWidth;
  stream.height = header.biHeight;
  stream.frameCount = AVIStreamLength(source.stream);
  stream.rate = source.info.dwRate;
  stream.scale = source.info.dwScale;
  // The identity record follows the bitmap header: the whole format is read.
  stream.identity = IdentityInFormat(source.format.data(), source.format.size());

  ExchangeClient client = OpenExchangeObjects();
  StampedRun served;
  const StreamServed verdict = CheckStreamServed(client, stream, &served);
  // Closing before the switch means every return releases the client.
  CloseExchangeObjects(&client);
  switch (verdict) {
    case StreamServed::kServed:
    case StreamServed::kUnguarded:  // an earlier build's run cannot be asked: try it
      return kClientDone;
    case StreamServed::kNoRun:
      *why = "no run is serving: start the output in the host first";
      return kClientNoRun;
    case StreamServed::kOtherRun:
    case StreamServed::kOtherRunOfTheStream:
      break;
  }
  // Only the two other-run verdicts reach here. The served run's shape is quoted only when
  // shapeStated is set.
  if (verdict == StreamServed::kOtherRunOfTheStream)
    *why =
        "this file was written by another run: the serving run serves another file of the "
        "same shape; open the AVI the serving run wrote";
  else if (served.shapeStated)
    *why = "another run is serving (" +
           ShapeText(served.shape.width, served.shape.height, served.frameCount, served.shape.rate,
                     served.shape.scale) +
           "), not this file's stream (" +
           ShapeText(stream.width, stream.height, stream.frameCount, stream.rate, stream.scale) +
           ")";
  else
    *why = "another run is serving frames of " + std::to_string(served.frameImageSize) +
           " bytes, not this file's stream";
  return kClientOtherRun;
}
