/*
 * Builds the single YUV4MPEG2 stream header line from the frame size, the frame rate reduced by
 * ReducedRate, a chroma tag and a range tag.
 */
#include "y4m_header.h"

#include "stream_description.h"

namespace {

const char *ChromaTag(Chroma chroma) {
  switch (chroma) {
    case Chroma::k444:
      return "444";
    case Chroma::k422:
      return "422";
    // Only k420 reaches this case, since the enum has three values.
    default:
      return "420jpeg";  // chroma centred between rows and columns
  }
}

}  // namespace

std::string Y4mStreamHeader(int32_t width, int32_t height, uint32_t rate, uint32_t scale,
                            Chroma chroma, SampleRange range) {
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
         ReducedRate(rate, scale, ":") + " Ip A1:1 C" + ChromaTag(chroma) +
         (range == SampleRange::kFull ? " XCOLORRANGE=FULL\n" : " XCOLORRANGE=LIMITED\n");
}
