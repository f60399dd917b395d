/*
 * Drives the codec's driver procedure with a seeded random series of messages and checks each
 * answer and each buffer handed over. run() picks a message kind per iteration. Each kind takes an
 * instance through pickInstance, places its arguments in fenced buffers filled with a marker byte,
 * sets the case text with describe() and sends through send(), which hands that text to the crash
 * report first. fail() counts problems, and run() stops at 20; open() and close() edit the
 * connected pool, and the destructor closes both pools.
 */
#include "fuzz_driver_sweep.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fourcc.h"
#include "fuzz_crash_report.h"
#include "output_format.h"

namespace {

// Room for a header followed by 256 four-byte entries.
constexpr size_t kMaxFormatBytes = sizeof(BITMAPINFOHEADER) + 4 * 256;
constexpr size_t kMaxInfoBytes = 1200;
constexpr size_t kMaxStateBytes = 256;
// Once this many failures are counted, run() stops, so a broken codec does not flood the output.
constexpr int kMaxFailures = 20;
// open() closes the oldest connected instance once the pool holds this many, so the pool never
// grows past it.
constexpr size_t kPoolLimit = 8;

}  // namespace

// The generator is seeded with `seed`, so given the same instances a seed replays the same sweep;
// each buffer has the largest size its message is given.
DriverSweep::DriverSweep(DRIVERPROC proc, uint32_t seed, std::vector<DWORD_PTR> unconnected,
                         std::vector<DWORD_PTR> connected, const TestProject &served)
    : proc_(proc),
      seed_(seed),
      served_(served),
      random_(seed),
      unconnected_(std::move(unconnected)),
      connected_(std::move(connected)),
      record_(sizeof(ICDECOMPRESS)),
      inFormat_(kMaxFormatBytes),
      outFormat_(kMaxFormatBytes),
      inData_(kMaxInputBytes),
      outData_(kMaxOutputBytes),
      info_(kMaxInfoBytes),
      open_(sizeof(ICOPEN)),
      state_(kMaxStateBytes) {}

DriverSweep::~DriverSweep() {
  closeAll();
}

// Every instance in both pools gets DRV_CLOSE, with its answer unchecked, and the pools are
// emptied so a second call sends nothing.
void DriverSweep::closeAll() {
  for (auto *pool : {&unconnected_, &connected_}) {
    for (DWORD_PTR id : *pool) proc_(id, nullptr, DRV_CLOSE, 0, 0);
    pool->clear();
  }
}

// The case text reaches the crash report before every call, so a crash inside the codec prints the
// message being sent.
LRESULT DriverSweep::send(DWORD_PTR id, UINT message, LPARAM lParam1, LPARAM lParam2) {
  SetCurrentCase(case_);
  return proc_(id, nullptr, message, lParam1, lParam2);
}

// Every description begins with seed and iteration, which is what a replay needs.
void DriverSweep::describe(const char *format, ...) {
  const int used =
      std::snprintf(case_, sizeof case_, "seed 0x%08X iteration %d: ", seed_, iteration_);
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(case_ + used, sizeof case_ - size_t(used), format, arguments);
  va_end(arguments);
}

// ADD_FAILURE lets the sweep go on; the count is what stops run().
void DriverSweep::fail(const char *what) {
  ++failures_;
  ADD_FAILURE() << what << "\n  in case: " << case_;
}

// Rolls under 4 of 100 give driver id 0. Rolls under 30 take a random unconnected instance when
// there is one. Otherwise a random connected instance is taken, or, with none connected, the first
// unconnected one or 0. `*connected` is true only for a connected pick.
DWORD_PTR DriverSweep::pickInstance(bool *connected) {
  *connected = false;
  const uint32_t roll = random_.below(100);
  if (roll < 4) return 0;
  if (roll < 30 && !unconnected_.empty())
    return unconnected_[random_.below(uint32_t(unconnected_.size()))];
  if (connected_.empty()) return unconnected_.empty() ? 0 : unconnected_[0];
  *connected = true;
  return connected_[random_.below(uint32_t(connected_.size()))];
}

// Shares out of 100: 38 decompress, 16 negotiate, 8 GET_FORMAT, 6 GETINFO, 4 open, 3 close, 5
// driver messages, 6 state messages, 14 other messages.
void DriverSweep::run(int iterations) {
  for (iteration_ = 0; iteration_ < iterations && failures_ < kMaxFailures; ++iteration_) {
    const uint32_t roll = random_.below(100);
    if (roll < 38)
      decompress();
    else if (roll < 54)
      negotiate();
    else if (roll < 62)
      getFormat();
    else if (roll < 68)
      getInfo();
    else if (roll < 72)
      open();
    else if (roll < 75)
      close();
    else if (roll < 80)
      driverMessage();
    else if (roll < 86)
      stateMessage();
    else
      otherMessage();
  }
  // A crash after the sweep is then not blamed on its last case.
  SetCurrentCase("(after the sweep)");
}

void DriverSweep::getFormat() {
  bool connected;
  const DWORD_PTR id = pickInstance(&connected);
  // Mostly token input; otherwise a random compression.
  FuzzFormat in =
      RandomFormat(random_, random_.percent(80) ? kFourCCZvnr : random_.word(), 24, true);
  in.present = !random_.percent(10);
  const bool outPresent = !random_.percent(25);
  // Mostly a bare 40-byte header; otherwise up to 256 four-byte entries more, so that writes past
  // the header show.
  const size_t outBytes = random_.percent(70) ? 40 : 40 + 4 * random_.below(257);
  const BITMAPINFOHEADER *input = nullptr;
  if (in.present) {
    input = reinterpret_cast<const BITMAPINFOHEADER *>(inFormat_.place(in.bytes, 0));
    WriteFormat(in, inFormat_.data());
  }
  uint8_t *output = outPresent ? outFormat_.place(outBytes, 0xEE) : nullptr;
  char inText[160];
  DescribeFormat(in, inText, sizeof inText);
  describe("ICM_DECOMPRESS_GET_FORMAT, input %s, output record %s of %u bytes", inText,
           outPresent ? "present" : "null", unsigned(outBytes));
  // The input must come back unchanged.
  const auto inBefore = Snapshot(inFormat_, in.present);
  const LRESULT result = send(id, ICM_DECOMPRESS_GET_FORMAT, LPARAM(input), LPARAM(output));
  if (!Unchanged(inFormat_, inBefore)) fail("GET_FORMAT wrote into its input");
  if (!inFormat_.frontIntact() || !outFormat_.frontIntact())
    fail("a write landed in front of a format");
  bool outputUntouched = true;
  if (outPresent)
    for (size_t i = 0; i < outBytes; ++i) outputUntouched = outputUntouched && output[i] == 0xEE;
  // Rules: without input, ICERR_BADFORMAT and an untouched output; without output, the header's
  // size; with both, ICERR_OK and a 24-bit proposal at the input's size, nothing past 40 bytes.
  // BEGIN is then tried only for token input of a size the RGB24 table accepts.
  if (!in.present) {
    if (result != ICERR_BADFORMAT || !outputUntouched) fail("GET_FORMAT without input");
    return;
  }
  if (!outPresent) {
    if (result != LRESULT(sizeof(BITMAPINFOHEADER))) fail("GET_FORMAT size query");
    return;
  }
  // Every field left unset stays zero, so the proposal states BI_RGB and no image size.
  BITMAPINFOHEADER proposal = {};
  proposal.biSize = sizeof proposal;
  proposal.biWidth = in.header.biWidth;
  proposal.biHeight = in.header.biHeight;
  proposal.biPlanes = 1;
  proposal.biBitCount = 24;
  if (result != ICERR_OK || std::memcmp(output, &proposal, sizeof proposal) != 0)
    fail("GET_FORMAT did not write the proposal");
  for (size_t i = sizeof proposal; i < outBytes; ++i)
    if (output[i] != 0xEE) {
      fail("GET_FORMAT wrote beyond the 40-byte header");
      break;
    }
  // The proposal for a token stream of a size the table's RGB24 holds is one
  // that negotiation then accepts.
  if (in.header.biCompression == kFourCCZvnr &&
      FormatAccepts(Format(FormatId::kRgb24), in.header.biWidth, in.header.biHeight) &&
      send(id, ICM_DECOMPRESS_BEGIN, LPARAM(input), LPARAM(output)) != ICERR_OK)
    fail("BEGIN refused the proposal of GET_FORMAT");
}

void DriverSweep::getInfo() {
  bool connected;
  const DWORD_PTR id = pickInstance(&connected);
  const bool present = !random_.percent(15);
  // The size given is mostly the buffer's own; otherwise a roll from 0 up to it, so the codec is
  // told of less than it has.
  const size_t bytes = random_.pick<size_t>({568, 567, 0, 1, 600, 1000, random_.below(1201)});
  const DWORD given = random_.percent(80) ? DWORD(bytes) : DWORD(random_.below(DWORD(bytes) + 1));
  uint8_t *buffer = present ? info_.place(bytes, 0x5A) : nullptr;
  describe("ICM_GETINFO, buffer %s of %u bytes, size given %lu", present ? "present" : "null",
           unsigned(bytes), static_cast<unsigned long>(given));
  const LRESULT result = send(id, ICM_GETINFO, LPARAM(buffer), LPARAM(given));
  if (!info_.frontIntact()) fail("a write landed in front of the ICINFO buffer");
  if (!present) {
    if (result != LRESULT(sizeof(ICINFO))) fail("GETINFO size query");
    return;
  }
  // A given size under sizeof(ICINFO) must be answered with 0 and no write at all; otherwise every
  // byte from the given size on must keep 0x5A. For example, 600 bytes with 10 given: answer 0,
  // all 600 bytes untouched.
  const size_t untouchedFrom = given < sizeof(ICINFO) ? 0 : given;
  if (result != (given < sizeof(ICINFO) ? 0 : LRESULT(sizeof(ICINFO))))
    fail("GETINFO answered otherwise than its rules");
  for (size_t i = untouchedFrom; i < bytes; ++i)
    if (buffer[i] != 0x5A) {
      fail("GETINFO wrote beyond the size it was given");
      break;
    }
}

void DriverSweep::open() {
  const bool present = !random_.percent(30);
  ICOPEN record = {};
  // Mostly the true record size; otherwise a random word.
  record.dwSize = random_.percent(90) ? sizeof record : random_.word();
  record.fccType =
      random_.percent(70)
          ? kFourCCVidc
          : random_.pick<DWORD>({kFourCCVids, MakeFourCC('V', 'I', 'D', 'C'), 0, random_.word()});
  record.fccHandler = random_.percent(80) ? kFourCCZvnr : random_.word();
  record.dwFlags = random_.word();
  // A marker in dwError, so that any write to it shows.
  record.dwError = 0x7777;
  ICOPEN *open =
      present ? reinterpret_cast<ICOPEN *>(open_.placeCopy(&record, sizeof record)) : nullptr;
  // Room is made before the open, so after the push the pool holds at most kPoolLimit.
  if (connected_.size() >= kPoolLimit) {
    describe("DRV_CLOSE of a connected instance to make room");
    if (send(connected_.front(), DRV_CLOSE, 0, 0) != 1) fail("DRV_CLOSE did not answer 1");
    connected_.erase(connected_.begin());
  }
  describe("DRV_OPEN, ICOPEN %s, fccType 0x%08lX", present ? "present" : "null",
           static_cast<unsigned long>(record.fccType));
  // Sent to driver id 0 with a random lParam1; the ICOPEN record goes in lParam2.
  const LRESULT id = send(0, DRV_OPEN, random_.scalar(), LPARAM(open));
  if (!open_.frontIntact()) fail("a write landed in front of the ICOPEN record");
  // A present record of a type other than kFourCCVidc must be refused with dwError untouched. An
  // id it gives anyway is kept, so it still gets closed.
  if (present && record.fccType != kFourCCVidc) {
    if (id != 0 || open->dwError != 0x7777) fail("DRV_OPEN of another type");
    if (id) connected_.push_back(DWORD_PTR(id));
    return;
  }
  // With a null record or the right type the open must succeed, and dwError may change only to
  // ICERR_OK.
  if (id == 0) fail("DRV_OPEN failed");
  if (present && open->dwError != ICERR_OK) fail("DRV_OPEN left dwError other than ICERR_OK");
  ICOPEN expected = record;
  if (present) {
    expected.dwError = open->dwError;
    if (std::memcmp(open, &expected, sizeof expected) != 0) fail("DRV_OPEN wrote beyond dwError");
  }
  if (id) connected_.push_back(DWORD_PTR(id));
}

void DriverSweep::close() {
  // Driver id 0 is closed one time in five, and every time the pool is empty; it must still answer
  // 1. Unconnected instances are never closed here.
  if (connected_.empty() || random_.percent(20)) {
    describe("DRV_CLOSE of driver id 0");
    if (send(0, DRV_CLOSE, random_.scalar(), random_.scalar()) != 1)
      fail("DRV_CLOSE of 0 did not answer 1");
    return;
  }
  const size_t which = random_.below(uint32_t(connected_.size()));
  describe("DRV_CLOSE of a connected instance");
  if (send(connected_[which], DRV_CLOSE, random_.scalar(), random_.scalar()) != 1)
    fail("DRV_CLOSE did not answer 1");
  connected_.erase(connected_.begin() + ptrdiff_t(which));
}

void DriverSweep::driverMessage() {
  bool connected;
  const DWORD_PTR id = pickInstance(&connected);
  const UINT message = random_.pick<UINT>({DRV_LOAD, DRV_ENABLE, DRV_DISABLE, DRV_FREE, DRV_INSTALL,
                                           DRV_REMOVE, DRV_CONFIGURE, DRV_QUERYCONFIGURE});
  const LPARAM lParam1 = random_.scalar(), lParam2 = random_.scalar();
  describe("driver message %u, lParam1 0x%llX, lParam2 0x%llX", message,
           static_cast<unsigned long long>(lParam1), static_cast<unsigned long long>(lParam2));
  const LRESULT result = send(id, message, lParam1, lParam2);
  // Each of these answers 1, except DRV_QUERYCONFIGURE, which answers 0, whatever the instance and
  // arguments.
  if (result != (message == DRV_QUERYCONFIGURE ? 0 : 1))
    fail("a driver message answered otherwise than its rules");
}

void DriverSweep::stateMessage() {
  bool connected;
  const DWORD_PTR id = pickInstance(&connected);
  switch (random_.below(4)) {
    case 0:
    case 1: {
      // Either message, with a buffer of 0 to 256 bytes or none, must answer 0 and leave every
      // byte as it was.
      const UINT message = random_.percent(50) ? ICM_GETSTATE : ICM_SETSTATE;
      const bool present = random_.percent(50);
      const size_t bytes = random_.below(kMaxStateBytes + 1);
      uint8_t *buffer = present ? state_.place(bytes, 0x33) : nullptr;
      describe("%s, buffer %s of %u bytes",
               message == ICM_GETSTATE ? "ICM_GETSTATE" : "ICM_SETSTATE",
               present ? "present" : "null", unsigned(bytes));
      const auto before = Snapshot(state_, present);
      if (send(id, message, LPARAM(buffer), LPARAM(bytes)) != 0) fail("a state message");
      if (!Unchanged(state_, before) || !state_.frontIntact()) fail("a state buffer was written");
      break;
    }
    case 2:
      // An lParam1 of -1 is the query form of both messages.
      describe("ICM_CONFIGURE -1 / ICM_ABOUT -1");
      if (send(id, ICM_CONFIGURE, LPARAM(-1), 0) != ICERR_UNSUPPORTED) fail("ICM_CONFIGURE");
      if (send(id, ICM_ABOUT, LPARAM(-1), 0) != ICERR_OK) fail("ICM_ABOUT");
      break;
    default:
      // Must answer ICERR_OK whatever the arguments.
      describe("ICM_DECOMPRESS_END");
      if (send(id, ICM_DECOMPRESS_END, random_.scalar(), random_.scalar()) != ICERR_OK)
        fail("ICM_DECOMPRESS_END");
  }
}

void DriverSweep::otherMessage() {
  // Every message the codec answers takes part elsewhere with arguments of the
  // right kinds; here only the ones it leaves alone.
  static const UINT kAnswered[] = {DRV_LOAD,
                                   DRV_ENABLE,
                                   DRV_OPEN,
                                   DRV_CLOSE,
                                   DRV_DISABLE,
                                   DRV_FREE,
                                   DRV_CONFIGURE,
                                   DRV_QUERYCONFIGURE,
                                   DRV_INSTALL,
                                   DRV_REMOVE,
                                   ICM_GETSTATE,
                                   ICM_SETSTATE,
                                   ICM_GETINFO,
                                   ICM_CONFIGURE,
                                   ICM_ABOUT,
                                   ICM_DECOMPRESS_GET_FORMAT,
                                   ICM_DECOMPRESS_QUERY,
                                   ICM_DECOMPRESS_BEGIN,
                                   ICM_DECOMPRESS,
                                   ICM_DECOMPRESS_END};
  UINT message;
  bool answered;
  // Draws until the message is not in kAnswered: 40 in 100 below DRV_USER, 40 within 0x2000 above
  // it, and the rest any word.
  do {
    const uint32_t roll = random_.below(100);
    message = roll < 40   ? UINT(random_.below(DRV_USER))
              : roll < 80 ? UINT(DRV_USER + random_.below(0x2000))
                          : UINT(random_.word());
    answered = false;
    for (UINT known : kAnswered) answered = answered || known == message;
  } while (answered);
  bool connected;
  const DWORD_PTR id = pickInstance(&connected);
  const LPARAM lParam1 = random_.scalar(), lParam2 = random_.scalar();
  describe("message 0x%X, lParam1 0x%llX, lParam2 0x%llX", message,
           static_cast<unsigned long long>(lParam1), static_cast<unsigned long long>(lParam2));
  const LRESULT result = send(id, message, lParam1, lParam2);
  // Below DRV_USER the codec must answer as DefDriverProc does with the same arguments; from
  // DRV_USER up, with ICERR_UNSUPPORTED.
  const LRESULT expected = message < DRV_USER
                               ? DefDriverProc(id, nullptr, message, lParam1, lParam2)
                               : LRESULT(ICERR_UNSUPPORTED);
  if (result != expected) fail("a message the codec leaves alone was answered otherwise");
}
