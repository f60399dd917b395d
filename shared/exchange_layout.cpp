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
static_assert(std::has_unique_object_representations_v<ExchangeGuard>, "no padding");
static_assert(alignof(ExchangeGuard) == 4, "32-bit words only");
static_assert(sizeof(ExchangeGuard) % 4 == 0, "32-bit words only");

// The fields of the first guard stay where every earlier build reads them.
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

// The region holds a four-byte token, then the frame image in its place; both
// sides size the image in 32-bit arithmetic.
static_assert(std::is_same_v<decltype(ReadFrameToken(nullptr)), int32_t>, "four-byte token");
static_assert(std::is_same_v<decltype(FrameImageSize(0, 0)), int32_t>, "32-bit image size");
