/*
 * Allocates a committed read-write region followed by one no-access page, and places each buffer
 * flush against that page. The kFront bytes in front of the buffer get a pattern that depends on
 * their distance from it, so frontIntact can spot a write before the start. Snapshot and Unchanged
 * compare a buffer's bytes before and after a call.
 */
#include "fuzz_fenced_buffer.h"

#include <cstring>

namespace {

size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// Distance 1 gives 0xC5 ^ 37 = 0xE0, and the value changes from byte to byte, so a run of one
// repeated value written in front cannot match the pattern.
uint8_t FrontByte(size_t distance) {
  return uint8_t(0xC5 ^ distance * 37);
}

}  // namespace

FencedBuffer::FencedBuffer(size_t capacity) {
  const size_t page = PageSize();
  // Rounds capacity plus the front pattern up to whole pages; for example, capacity 64 with
  // 4096-byte pages gives 4096 usable bytes, and one more page becomes the fence.
  const size_t usable = (capacity + kFront + page - 1) / page * page;
  base_ = static_cast<uint8_t *>(
      VirtualAlloc(nullptr, usable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base_) return;
  DWORD old;
  // If the fence cannot be protected, the region is released and ok() reports false from then on.
  if (!VirtualProtect(base_ + usable, page, PAGE_NOACCESS, &old)) {
    VirtualFree(base_, 0, MEM_RELEASE);
    base_ = nullptr;
    return;
  }
  end_ = base_ + usable;
  // An empty buffer at end_ puts the front pattern in place from construction, so frontIntact is
  // meaningful before the first place.
  place(0, 0);
}

FencedBuffer::~FencedBuffer() {
  if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

uint8_t *FencedBuffer::place(size_t size, uint8_t fill) {
  // The buffer ends exactly at end_, so any access past its last byte faults on the fence page.
  start_ = end_ - size;
  std::memset(start_, fill, size);
  for (size_t distance = 1; distance <= kFront; ++distance)
    start_[-ptrdiff_t(distance)] = FrontByte(distance);
  return start_;
}

uint8_t *FencedBuffer::placeCopy(const void *bytes, size_t size) {
  place(size, 0);
  if (size) std::memcpy(start_, bytes, size);
  return start_;
}

bool FencedBuffer::frontIntact() const {
  for (size_t distance = 1; distance <= kFront; ++distance)
    if (start_[-ptrdiff_t(distance)] != FrontByte(distance)) return false;
  return true;
}

std::vector<uint8_t> Snapshot(const FencedBuffer &buffer, bool present) {
  if (!present) return {};
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

bool Unchanged(const FencedBuffer &buffer, const std::vector<uint8_t> &before) {
  return before.empty() || std::memcmp(buffer.data(), before.data(), before.size()) == 0;
}
