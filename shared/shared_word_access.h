#pragma once
// The one way to the memory behind a SharedWord, for the kernel layers alone
// (kernel_win32.cpp and the models under tests/): the roles never include
// this, so each of their accesses to a shared word goes through a kernel call.
#include "exchange_kernel.h"

struct SharedWordAccess {
  static volatile int32_t *Of(SharedWord *word) { return &word->value_; }
  static const volatile int32_t *Of(const SharedWord *word) { return &word->value_; }
};
