// ICM_DECOMPRESS in the sweep: one call drawn at random, judged by what BEGIN
// answers for the same pair of formats and by the colour library's table.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "fourcc.h"
#include "fuzz_driver_sweep.h"
#include "fuzz_output_formats.h"

namespace {

const size_t kSizeImageOffset = offsetof(BITMAPINFOHEADER, biSizeImage);

// The image size a header outside the table describes at its own bit count
// (rows of whole 4-byte words, top-down or not): what a caller that states no
// size holds for it. False when it describes none.
bool OwnImageBytes(const BITMAPINFOHEADER &format, size_t *bytes) {
  if (format.biWidth < 0 || format.biBitCount == 0 || format.biHeight == INT32_MIN) return false;
  const uint64_t stride = (uint64_t(format.biWidth) * format.biBitCount + 31) / 32 * 4;
  const uint64_t rows = uint64_t(format.biHeight < 0 ? -int64_t(format.biHeight) : format.biHeight);
  if (rows && stride > UINT32_MAX / rows) return false;
  *bytes = size_t(stride * rows);
  return true;
}

bool AllAre(const uint8_t *bytes, size_t count, uint8_t value) {
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] != value) return false;
  return true;
}

bool Holds(const uint8_t *bytes, const std::vector<uint8_t> &expected) {
  return !expected.empty() && std::memcmp(bytes, expected.data(), expected.size()) == 0;
}

}  // namespace

// One ICM_DECOMPRESS call as drawn: the instance, both formats, the input's
// token and bytes, the output buffer and the record, as placed in the fenced
// buffers, what BEGIN answered for the pair, and what the caller's buffers
// held before the call.
struct DriverSweep::DecompressCase {
  DWORD_PTR id = 0;
  bool connected = false;
  FuzzFormat in, out;
  size_t inBytes = 0;  // the input's biSizeImage
  bool inDataPresent = false;
  int32_t token = 0;
  uint8_t input[kMaxInputBytes] = {};
  size_t outBytes = 0;  // the output's biSizeImage
  size_t outTrue = 0;   // the output buffer's real size
  bool outDataPresent = false;
  uint8_t outFill = 0;
  ICDECOMPRESS record = {};
  bool recordPresent = false;
  LPARAM recordSize = 0;
  bool beginAccepted = false;
  std::vector<uint8_t> inFormatBefore, inDataBefore, outFormatBefore, recordBefore;
};

void DriverSweep::decompress() {
  const DecompressCase c = drawDecompress();
  const LRESULT result =
      send(c.id, ICM_DECOMPRESS, c.recordPresent ? LPARAM(record_.data()) : 0, c.recordSize);
  checkDecompressArguments(c, result);
  if (c.outDataPresent && c.out.present) checkDecompressOutput(c, result);
}

DriverSweep::DecompressCase DriverSweep::drawDecompress() {
  DecompressCase c;
  c.id = pickInstance(&c.connected);

  c.in = RandomFormat(random_, kFourCCZvnr, 24, true);
  c.in.present = !random_.percent(5);
  c.inBytes = random_.percent(75) ? 4 : random_.pick<size_t>({0, 1, 2, 3, 5, 8, random_.below(65)});
  c.in.header.biSizeImage = DWORD(c.inBytes);
  c.inDataPresent = !random_.percent(5);
  c.token = random_.percent(80) ? int32_t(random_.below(kServedFrames)) : random_.edgy();
  for (uint8_t &byte : c.input) byte = uint8_t(random_.word());
  std::memcpy(c.input, &c.token, 4);

  c.out = RandomOutputFormat(random_, true);
  c.out.present = !random_.percent(5);
  if (random_.percent(60)) {
    c.out.header.biWidth = c.in.header.biWidth;
    c.out.header.biHeight = c.in.header.biHeight;
  }
  // A caller that wants RGB of a frame the run has at a depth of its own and
  // states no size: its buffer is sized for that depth, smaller than a 24-bit
  // image at 8 and 16 bits, larger at 32.
  const bool ownDepthAsked = random_.percent(8);
  if (ownDepthAsked) {
    c.out.header.biCompression = BI_RGB;
    c.out.header.biBitCount = random_.pick<WORD>({8, 16, 32});
    c.out.header.biWidth = c.in.header.biWidth = kRegionWidth;
    c.out.header.biHeight = c.in.header.biHeight = kRegionHeight;
  }
  // The size of the image the output describes: the table's for a format it
  // holds, else the header's own at its bit count for RGB. A compressed
  // output (pass-through) describes none: its size is the input's.
  size_t frameBytes = 0;
  const bool sized =
      TableImageBytes(c.out.header, &frameBytes) ||
      (c.out.header.biCompression == BI_RGB && OwnImageBytes(c.out.header, &frameBytes));
  const bool sane = sized && frameBytes <= kMaxOutputBytes;
  const uint32_t sizeRoll = random_.below(100);
  if (ownDepthAsked)
    c.outBytes = 0;
  else if (sane && sizeRoll < 40)
    c.outBytes = frameBytes;
  else if (sane && sizeRoll < 55 && frameBytes + 16 <= kMaxOutputBytes)
    c.outBytes = frameBytes + 1 + random_.below(16);  // room past the image, to see writes there
  else if (sane && frameBytes > 0 && sizeRoll < 80)
    c.outBytes = random_.below(uint32_t(frameBytes));  // smaller than the image
  else
    c.outBytes = random_.pick<size_t>({0, 1, 3, 4, 16, random_.below(kMaxOutputBytes + 1)});
  // Stating no size vouches for a buffer of the format's image size, which the
  // codec may fill (with black, when the frame cannot be had). A caller with
  // a smaller buffer states its size.
  if (c.outBytes == 0 && sized && frameBytes > kMaxOutputBytes) c.outBytes = kMaxOutputBytes;
  c.out.header.biSizeImage = DWORD(c.outBytes);
  c.outDataPresent = !random_.percent(5);
  c.outFill = uint8_t(0x80 | random_.below(0x80));

  c.record.dwFlags = random_.percent(80) ? 0 : random_.word();
  c.recordPresent = !random_.percent(3);
  c.recordSize = random_.percent(90) ? LPARAM(sizeof c.record) : random_.scalar();

  if (c.in.present) {
    c.record.lpbiInput = reinterpret_cast<BITMAPINFOHEADER *>(inFormat_.place(c.in.bytes, 0));
    WriteFormat(c.in, inFormat_.data());
  }
  const bool inStated = c.in.present && c.inBytes != 0;
  if (c.inDataPresent) c.record.lpInput = inData_.placeCopy(c.input, inStated ? c.inBytes : 4);
  if (c.out.present) {
    c.record.lpbiOutput = reinterpret_cast<BITMAPINFOHEADER *>(outFormat_.place(c.out.bytes, 0));
    WriteFormat(c.out, outFormat_.data());
  }
  // Without a stated size the buffer is the one the format describes; a
  // format that describes none gets the largest.
  c.outTrue = c.outBytes ? c.outBytes : sized ? frameBytes : kMaxOutputBytes;
  if (c.outDataPresent) c.record.lpOutput = outData_.place(c.outTrue, c.outFill);
  if (c.recordPresent) record_.placeCopy(&c.record, sizeof c.record);

  char inText[160], outText[160];
  DescribeFormat(c.in, inText, sizeof inText);
  DescribeFormat(c.out, outText, sizeof outText);
  describe(
      "ICM_DECOMPRESS on %s instance, record %s (lParam2 %lld), flags 0x%lX, input format %s, "
      "input data %s of %u bytes (token %ld), output format %s, output buffer %s of %u bytes",
      c.id == 0     ? "driver id 0"
      : c.connected ? "a connected"
                    : "an unconnected",
      c.recordPresent ? "present" : "null", static_cast<long long>(c.recordSize),
      static_cast<unsigned long>(c.record.dwFlags), inText, c.inDataPresent ? "present" : "null",
      unsigned(c.inBytes), long(c.token), outText, c.outDataPresent ? "present" : "null",
      unsigned(c.outTrue));

  c.inFormatBefore = Snapshot(inFormat_, c.in.present);
  c.inDataBefore = Snapshot(inData_, c.inDataPresent);
  c.outFormatBefore = Snapshot(outFormat_, c.out.present);
  c.recordBefore = Snapshot(record_, c.recordPresent);
  // What negotiation says of this very pair, in the caller's own buffers.
  c.beginAccepted = send(c.id, ICM_DECOMPRESS_BEGIN, LPARAM(c.record.lpbiInput),
                         LPARAM(c.record.lpbiOutput)) == ICERR_OK;
  return c;
}

// The caller's record, formats and input stay as they were; of the output
// format only biSizeImage may change, and only when the call succeeds.
void DriverSweep::checkDecompressArguments(const DecompressCase &c, LRESULT result) {
  if (result > 0) fail("ICM_DECOMPRESS answered a positive code");
  if (result == ICERR_OK && !c.beginAccepted)
    fail("ICM_DECOMPRESS succeeded on a pair of formats BEGIN refuses");
  for (const FencedBuffer *buffer : {&record_, &inFormat_, &outFormat_, &inData_, &outData_})
    if (!buffer->frontIntact()) fail("a write landed in front of a buffer");
  if (!Unchanged(record_, c.recordBefore)) fail("the ICDECOMPRESS record was written");
  if (!Unchanged(inFormat_, c.inFormatBefore)) fail("the input format was written");
  if (!Unchanged(inData_, c.inDataBefore)) fail("the input data was written");
  if (c.out.present) {
    std::vector<uint8_t> now(outFormat_.data(), outFormat_.data() + c.out.bytes);
    std::memcpy(now.data() + kSizeImageOffset, c.outFormatBefore.data() + kSizeImageOffset, 4);
    if (now != c.outFormatBefore) fail("the output format was written beyond its biSizeImage");
    if (result != ICERR_OK && !Unchanged(outFormat_, c.outFormatBefore))
      fail("a failed call wrote into the output format");
  }
}

// Nothing reaches a buffer whose formats BEGIN refuses; into one it accepts,
// the input passed through or the image of the output's format.
void DriverSweep::checkDecompressOutput(const DecompressCase &c, LRESULT result) {
  if (!c.beginAccepted) {
    if (!AllAre(outData_.data(), c.outTrue, c.outFill))
      fail("ICM_DECOMPRESS wrote into a pair of formats BEGIN refuses");
    return;
  }
  if (c.out.header.biCompression == kFourCCZvnr)
    checkPassThrough(c, result);
  else
    checkImage(c, result);
}

// The accepted size of a pass-through is the input's: a success copies
// exactly those bytes and says so in the output format; a failure copies none.
void DriverSweep::checkPassThrough(const DecompressCase &c, LRESULT result) {
  const uint8_t *output = outData_.data();
  if (result != ICERR_OK) {
    if (!AllAre(output, c.outTrue, c.outFill)) fail("a failed pass-through wrote");
    // A call that is sound in every part, to an open instance (the system
    // never sends a frame to driver id 0), gets its bytes.
    const bool sound = c.id != 0 && c.recordPresent &&
                       c.recordSize == LPARAM(sizeof(ICDECOMPRESS)) && c.inDataPresent &&
                       (c.outBytes == 0 || c.outBytes >= c.inBytes);
    if (sound) fail("a sound pass-through failed");
    return;
  }
  if (c.inBytes > c.outTrue || (c.inBytes && !c.inDataPresent)) {
    fail("pass-through succeeded without room or input for the input's bytes");
    return;
  }
  if (std::memcmp(output, c.input, c.inBytes) != 0)
    fail("pass-through wrote bytes that are not the input's");
  if (!AllAre(output + c.inBytes, c.outTrue - c.inBytes, c.outFill))
    fail("pass-through wrote beyond the input's size");
  BITMAPINFOHEADER now;
  std::memcpy(&now, outFormat_.data(), offsetof(BITMAPINFOHEADER, biSizeImage) + 4);
  if (now.biSizeImage != c.inBytes) fail("pass-through did not state the input's size");
}

// An accepted image format is one of the table's, and its image has the
// table's size. A success holds the frame of the token in that format; a
// failure leaves the buffer as it was or black in the format. Past the image
// nothing changes.
void DriverSweep::checkImage(const DecompressCase &c, LRESULT result) {
  size_t imageBytes = 0;
  if (!TableImageBytes(c.out.header, &imageBytes)) {
    fail("BEGIN accepted an output the colour library's table does not make at its size");
    return;
  }
  if ((c.outBytes && c.outBytes < imageBytes) || imageBytes > c.outTrue) {
    fail("BEGIN accepted an output buffer smaller than the table's image");
    return;
  }
  const uint8_t *output = outData_.data();
  if (!AllAre(output + imageBytes, c.outTrue - imageBytes, c.outFill))
    fail("ICM_DECOMPRESS wrote past the image size of the output's format");

  const bool regionSize =
      c.out.header.biWidth == kRegionWidth && c.out.header.biHeight == kRegionHeight;
  const bool holdsToken = c.inDataPresent && (c.inBytes == 0 || c.inBytes >= 4);
  const bool frameServed =
      c.connected && regionSize && holdsToken && c.token >= 0 && c.token < kServedFrames;
  if (result == ICERR_OK) {
    if (!frameServed) {
      fail("ICM_DECOMPRESS reported a frame the run does not serve as decoded");
      return;
    }
    if (!Holds(output, FrameInFormat(c.out.header, served_, c.token))) {
      char text[160];
      std::snprintf(text, sizeof text, "wrong image in %s for token %ld",
                    OfferedFormatOf(c.out.header)->name, long(c.token));
      fail(text);
      return;
    }
    BITMAPINFOHEADER now;
    std::memcpy(&now, outFormat_.data(), offsetof(BITMAPINFOHEADER, biSizeImage) + 4);
    if (now.biSizeImage != imageBytes) fail("a decoded image's size was not stated");
    ++fetchesAnswered_;
    ++framesByFormat_[size_t(OfferedFormatOf(c.out.header)->id)];
    return;
  }
  if (!AllAre(output, imageBytes, c.outFill) && !Holds(output, BlackInFormat(c.out.header)))
    fail("a failed call left something other than black in the output's format");
  // A call that is sound in every part, for a frame the run serves, gets it.
  if (frameServed && c.recordPresent && c.recordSize == LPARAM(sizeof(ICDECOMPRESS)))
    fail("no image for a frame the run serves");
}
