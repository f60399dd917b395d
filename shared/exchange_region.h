#pragma once
// The region's layout: slot 0 at offset 0, where a plain request's token is
// written and every reply to a client that does not know the spare slot
// lands, and the spare slot after it (spare_slot.h). The first word of slot 0
// is the request word that another process may write at any time, so it is
// read and written only through the kernel's word operations.
#include <cstdint>

#include "exchange_kernel.h"

inline SharedWord *RequestWord(void *view) {
  return static_cast<SharedWord *>(view);
}

// Marks that no frame has, written into the request word so that the server
// tells what woke it from a plain client's request (whose client writes a
// frame's token there). A client that took the spare writes the first before
// it wakes the server; a numbered client writes the second before it numbers
// its request, so that a plain request that arrives while the host renders
// for it shows as a change of the word.
constexpr int32_t kSpareReleasedToken = INT32_MIN;
constexpr int32_t kNumberedRequestMark = INT32_MIN + 1;
