/*
 * Reads and writes the run-identity record, little-endian 32-bit words: a tag, the record's byte
 * count (24), then the four identity words. WriteIdentityRecord lays it out; IdentityInFormat
 * reads it back from a video format and returns the all-zero, unstated identity whenever a check
 * fails.
 */
#include "run_identity.h"

namespace {

uint32_t ReadWord(const uint8_t *p) {
  // Little-endian: bytes 01 02 03 04 give 0x04030201.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteWord(uint8_t *p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

}  // namespace

bool operator==(const RunIdentity &a, const RunIdentity &b) {
  for (int i = 0; i < 4; ++i)
    if (a.words[i] != b.words[i]) return false;
  return true;
}

void WriteIdentityRecord(uint8_t *record, const RunIdentity &identity) {
  WriteWord(record, kRunIdentityTag);
  WriteWord(record + 4, uint32_t(kRunIdentityRecordBytes));
  for (int i = 0; i < 4; ++i) WriteWord(record + 8 + 4 * i, identity.words[i]);
}

RunIdentity IdentityInFormat(const uint8_t *format, size_t formatBytes) {
  RunIdentity identity;
  // Fewer than 64 bytes (40 header plus 24 record) cannot hold a record.
  if (!format || formatBytes < kIdentifiedFormatBytes) return identity;
  // The header states its own size: the record follows it, wherever that is.
  const uint32_t headerBytes = ReadWord(format);
  // The stated size must cover the record yet lie within the given bytes.
  if (headerBytes < kIdentifiedFormatBytes || headerBytes > formatBytes) return identity;
  const uint8_t *record = format + kBitmapHeaderBytes;
  if (ReadWord(record) != kRunIdentityTag || ReadWord(record + 4) != kRunIdentityRecordBytes)
    return identity;
  for (int i = 0; i < 4; ++i) identity.words[i] = ReadWord(record + 8 + 4 * i);
  return identity;
}
