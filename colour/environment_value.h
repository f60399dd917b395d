#pragma once
// One variable of this process's environment, the same way on Windows and in
// the native build.
#include <cstddef>

// Copies the value of `name` into `buffer` (with its terminating zero) and
// returns `buffer`; null when the variable is not set or does not fit.
const char *EnvironmentValue(const char *name, char *buffer, size_t size);
