// The region, the guard and the named objects are the same bytes whichever
// bitness opened them: a 32-bit plug-in serves 64-bit codec instances and a
// 64-bit plug-in 32-bit ones, through the same names. Both builds compile
// these checks, so a field whose size or place depends on the bitness fails
// one of them.
#include <cstddef>
#include <type_traits>

#include "exchange_guard.h"
#include "frame_image.h"

// The guard is 32-bit words without padding: a pointer-sized field would give
// the record another alignment in the 64-bit build, and a gap would leave its
// place to each compiler's packing.
static_assert(std::is_standard_layout_v<ExchangeGuard>, "fields at plain offsets");
static_assert(sizeof(SharedWord) == 4 && alignof(SharedWord) == 4, "32-bit words only");
static_assert(alignof(ExchangeGuard) == 4, "32-bit words only");
static_assert(sizeof(ExchangeGuard) == 128, "the record every build maps");

// Every field stays where every build reads it: each build knows a prefix of
// the record, and fields are only ever added at its end.
static_assert(offsetof(ExchangeGuard, magic) == 0 && sizeof(ExchangeGuard::magic) == 4, "magic");
static_assert(offsetof(ExchangeGuard, serving) == 4 && sizeof(ExchangeGuard::serving) == 4,
              "serving");
static_assert(offsetof(ExchangeGuard, frameImageSize) == 8 &&
                  sizeof(ExchangeGuard::frameImageSize) == 4,
              "frameImageSize");
static_assert(offsetof(ExchangeGuard, frameCount) == 12 && sizeof(ExchangeGuard::frameCount) == 4,
              "frameCount");
static_assert(offsetof(ExchangeGuard, requestSerial) == 16 &&
                  sizeof(ExchangeGuard::requestSerial) == 4,
              "requestSerial");
static_assert(offsetof(ExchangeGuard, requestToken) == 20 &&
                  sizeof(ExchangeGuard::requestToken) == 4,
              "requestToken");
static_assert(offsetof(ExchangeGuard, replySerial) == 24 && sizeof(ExchangeGuard::replySerial) == 4,
              "replySerial");
static_assert(offsetof(ExchangeGuard, replyStatus) == 28 && sizeof(ExchangeGuard::replyStatus) == 4,
              "replyStatus");
static_assert(offsetof(ExchangeGuard, servingProcessId) == 32 &&
                  sizeof(ExchangeGuard::servingProcessId) == 4,
              "servingProcessId");
static_assert(offsetof(ExchangeGuard, runCount) == 36 && sizeof(ExchangeGuard::runCount) == 4,
              "runCount");
static_assert(offsetof(ExchangeGuard, stalledStamp) == 40 &&
                  sizeof(ExchangeGuard::stalledStamp) == 4,
              "stalledStamp");
static_assert(offsetof(ExchangeGuard, clientSerial) == 44 &&
                  sizeof(ExchangeGuard::clientSerial) == 4,
              "clientSerial");
static_assert(offsetof(ExchangeGuard, replySlot) == 48 && sizeof(ExchangeGuard::replySlot) == 4,
              "replySlot");
static_assert(offsetof(ExchangeGuard, spareOffset) == 52 && sizeof(ExchangeGuard::spareOffset) == 4,
              "spareOffset");
static_assert(offsetof(ExchangeGuard, spareFrame) == 56 && sizeof(ExchangeGuard::spareFrame) == 4,
              "spareFrame");
static_assert(offsetof(ExchangeGuard, spareReleases) == 60 &&
                  sizeof(ExchangeGuard::spareReleases) == 4,
              "spareReleases");
static_assert(offsetof(ExchangeGuard, shapeStamp) == 64 && sizeof(ExchangeGuard::shapeStamp) == 4,
              "shapeStamp");
static_assert(offsetof(ExchangeGuard, width) == 68 && sizeof(ExchangeGuard::width) == 4, "width");
static_assert(offsetof(ExchangeGuard, height) == 72 && sizeof(ExchangeGuard::height) == 4,
              "height");
static_assert(offsetof(ExchangeGuard, bitCount) == 76 && sizeof(ExchangeGuard::bitCount) == 4,
              "bitCount");
static_assert(offsetof(ExchangeGuard, rate) == 80 && sizeof(ExchangeGuard::rate) == 4, "rate");
static_assert(offsetof(ExchangeGuard, scale) == 84 && sizeof(ExchangeGuard::scale) == 4, "scale");
static_assert(offsetof(ExchangeGuard, servingStartLow) == 88 &&
                  sizeof(ExchangeGuard::servingStartLow) == 4,
              "servingStartLow");
static_assert(offsetof(ExchangeGuard, servingStartHigh) == 92 &&
                  sizeof(ExchangeGuard::servingStartHigh) == 4,
              "servingStartHigh");
static_assert(offsetof(ExchangeGuard, replyEventSerial) == 96 &&
                  sizeof(ExchangeGuard::replyEventSerial) == 4,
              "replyEventSerial");
static_assert(offsetof(ExchangeGuard, identityStamp) == 100 &&
                  sizeof(ExchangeGuard::identityStamp) == 4,
              "identityStamp");
static_assert(offsetof(ExchangeGuard, identity) == 104 && sizeof(ExchangeGuard::identity) == 16,
              "identity");
static_assert(offsetof(ExchangeGuard, reserved) == 120 && sizeof(ExchangeGuard::reserved) == 8,
              "reserved");

// The region holds a four-byte token, then the frame image in its place; both
// sides size the image in 32-bit arithmetic.
static_assert(std::is_same_v<decltype(ReadFrameToken(nullptr)), int32_t>, "four-byte token");
static_assert(std::is_same_v<decltype(FrameImageSize(0, 0)), int32_t>, "32-bit image size");
