/*
 * Times the codec the way an application calls it. One decoder is opened for each output format
 * the codec accepts at the AVI's size, each begun with the same token input format, and all are
 * kept open together. Each round visits every decoder from a rotated starting point and decodes a
 * batch of kBatch tokens, timing every ICDecompress call and counting results other than ICERR_OK.
 * Each decoder's median is then printed against the first decoder's, and only after that is the
 * decoder ended and closed.
 */
#include "decode_speed.h"

#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fourcc.h"
#include "frame_formats.h"
#include "output_format.h"
#include "reference_avi.h"
#include "samples.h"

namespace {

// Each median is taken over rounds × kBatch samples.
constexpr int kBatch = 8;

struct Decoder {
  const OutputFormat *format = nullptr;
  HIC codec = nullptr;
  BITMAPINFOHEADER output = {};
  std::vector<uint8_t> image;
  std::vector<double> seconds;
  int failures = 0;
};

}  // namespace

int PrintDecodeSpeed(const std::string &aviPath, int rounds, bool atRandom) {
  ReferenceAvi avi;
  std::string error;
  if (!ReadReferenceAvi(aviPath, &avi, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  BITMAPINFOHEADER input = TokenFormat(avi.width, avi.height);
  // A token is one int32_t, so the input states four bytes, enough for the codec to find a token
  // in it.
  input.biSizeImage = 4;
  // One codec instance per format, all open at once, as applications that
  // each ask for their own format would hold them.
  std::vector<Decoder> decoders;
  for (int id = 0; id < int(FormatId::kCount); ++id) {
    const OutputFormat &format = Format(FormatId(id));
    if (!format.bitCount || !FormatAccepts(format, avi.width, avi.height)) continue;
    Decoder d;
    d.format = &format;
    d.output = BitmapHeader(format.compression, format.bitCount, avi.width, avi.height);
    d.output.biSizeImage = DWORD(FormatImageBytes(format, avi.width, avi.height));
    d.image.assign(d.output.biSizeImage, 0);
    d.codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
    // Any format the codec refuses stops the benchmark with exit code 3 rather than leaving a gap
    // in the table.
    if (!d.codec || ICDecompressBegin(d.codec, &input, &d.output) != ICERR_OK) {
      std::fprintf(stderr, "the codec does not decode into %s (is the host serving?)\n",
                   format.name);
      return 3;
    }
    decoders.push_back(std::move(d));
  }
  uint32_t next = 0;
  for (int round = 0; round < rounds; ++round)
    // Each round starts with another format, so that no format always
    // follows the same one (whose writes decide what the caches still hold).
    for (size_t k = 0; k < decoders.size(); ++k) {
      Decoder &d = decoders[(size_t(round) + k) % decoders.size()];
      for (int i = 0; i < kBatch; ++i) {
        // The generator steps before each random pick, and the pick drops the low 8 bits. In
        // order, `next` runs on across batches, decoders and rounds: with 100 tokens, the second
        // batch decodes tokens 8 to 15.
        if (atRandom) next = next * 1103515245u + 12345u;
        int32_t token = avi.tokens[(atRandom ? next >> 8 : next++) % avi.tokens.size()];
        const double start = NowSeconds();
        const DWORD result = ICDecompress(d.codec, 0, &input, &token, &d.output, d.image.data());
        d.seconds.push_back(NowSeconds() - start);
        if (result != ICERR_OK) ++d.failures;
      }
    }
  const double rgb = Median(decoders[0].seconds);  // RGB24, first in the table
  std::printf(
      "The codec's frames in each output format: ICDecompress at %ld x %ld while the host\n"
      "serves, %d rounds of %d frames per format %s, interleaved; ratio: frames per\n"
      "second against RGB24's (one copy out of the shared region)\n",
      long(avi.width), long(avi.height), rounds, kBatch, atRandom ? "at random" : "in order");
  std::printf("  %-8s %9s %9s %9s %9s\n", "", "ms", "fps", "ratio", "failed");
  for (Decoder &d : decoders) {
    const double t = Median(d.seconds);
    std::printf("  %-8s %9.3f %9.1f %9.2f %9d\n", d.format->name, t * 1e3, 1 / t, rgb / t,
                d.failures);
    ICDecompressEnd(d.codec);
    ICClose(d.codec);
  }
  return 0;
}
