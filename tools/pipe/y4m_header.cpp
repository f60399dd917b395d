#include "y4m_header.h"

namespace {

uint32_t CommonDivisor(uint32_t a, uint32_t b) {
  while (b) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

const char *ChromaTag(Chroma chroma) {
  switch (chroma) {
    case Chroma::k444:
      return "444";
    case Chroma::k422:
      return "422";
    default:
      return "420jpeg";  // chroma centred between rows and columns
  }
}

}  // namespace

std::string Y4mStreamHeader(int32_t width, int32_t height, uint32_t rate, uint32_t scale,
                            Chroma chroma, SampleRange range) {
  const uint32_t divisor = CommonDivisor(rate, scale);
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
         std::to_string(rate / divisor) + ":" + std::to_string(scale / divisor) + " Ip A1:1 C" +
         ChromaTag(chroma) +
         (range == SampleRange::kFull ? " XCOLORRANGE=FULL\n" : " XCOLORRANGE=LIMITED\n");
}
