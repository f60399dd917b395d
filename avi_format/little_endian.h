#pragma once
// Fields of RIFF files and of the format records inside them, which store
// every number little-endian, whatever the machine reading them.
#include <cstdint>

inline uint16_t ReadLe16(const void *at) {
  const uint8_t *p = static_cast<const uint8_t *>(at);
  return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t ReadLe32(const void *at) {
  const uint8_t *p = static_cast<const uint8_t *>(at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void WriteLe32(void *at, uint32_t value) {
  uint8_t *p = static_cast<uint8_t *>(at);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}
