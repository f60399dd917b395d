#pragma once
// A run's identity: four words that no other output run shares. The run
// writes it into the video format of the reference AVI it writes, after the
// BITMAPINFOHEADER (whose biSize counts it), and states it in the guard while
// it serves. A reader of the file (the codec, the pipe, zvclient) asks for
// frames of that identity, so that an AVI is served by its own run alone and
// never by another project's run that happens to serve when it is opened.
//
// The words are the host process's id and start time, which name the process
// among all that have run on the machine, and the performance counter's low
// word when the run began, which tells apart the runs of one process. A file
// of an earlier build states none and is served as before.
#include <cstddef>
#include <cstdint>

#include "fourcc.h"

struct RunIdentity {
  uint32_t words[4] = {0, 0, 0, 0};

  bool stated() const { return words[0] | words[1] | words[2] | words[3]; }
};

bool operator==(const RunIdentity &a, const RunIdentity &b);
inline bool operator!=(const RunIdentity &a, const RunIdentity &b) {
  return !(a == b);
}

// The record that follows the BITMAPINFOHEADER: a tag, its own byte count,
// then the words, all little-endian 32-bit.
constexpr uint32_t kRunIdentityTag = MakeFourCC('Z', 'V', 'R', 'I');
constexpr size_t kRunIdentityRecordBytes = 24;
constexpr size_t kBitmapHeaderBytes = 40;
// biSize of a reference AVI's video format that states its run.
constexpr size_t kIdentifiedFormatBytes = kBitmapHeaderBytes + kRunIdentityRecordBytes;

// Writes the record into `record` (kRunIdentityRecordBytes of room).
void WriteIdentityRecord(uint8_t *record, const RunIdentity &identity);

// The identity a video format of `formatBytes` bytes states (its biSize, or
// the size of the stream format where that is known), read only within those
// bytes; an unstated identity when it states none.
RunIdentity IdentityInFormat(const uint8_t *format, size_t formatBytes);
