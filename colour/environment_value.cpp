#include "environment_value.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <cstring>
#endif

const char *EnvironmentValue(const char *name, char *buffer, size_t size) {
#ifdef _WIN32
  // The process's own block, not the C runtime's copy of it taken at start-up:
  // that copy misses what the application set before it loaded the codec.
  const DWORD length = GetEnvironmentVariableA(name, buffer, DWORD(size));
  return length && length < size ? buffer : nullptr;
#else
  const char *value = std::getenv(name);
  if (!value || std::strlen(value) >= size) return nullptr;
  std::memcpy(buffer, value, std::strlen(value) + 1);
  return buffer;
#endif
}
