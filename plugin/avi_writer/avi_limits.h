#pragma once
// The sizes that decide the reference AVI's form and shape its parts. The
// plug-in keeps the defaults; a test lowers them to see every part of a long
// file in a few MiB.
#include <cstdint>

struct AviLimits {
  // The largest file written as AVI 1.0 through AVIFile; a project whose file
  // would grow past it takes the OpenDML form.
  int64_t avi1FileBytes;
  // The largest RIFF of the OpenDML form, its own header included: the first
  // ('AVI ') and every later one ('AVIX').
  int64_t riffBytes;
  // The largest audio chunk of the OpenDML form; a longer slice is cut into
  // pieces of this size at most, whole sample frames each.
  int64_t audioChunkBytes;
};

// Largest file size that every reader takes as a positive 32-bit number.
// AVIFile does not refuse a write past it: Wine's wraps its offsets and leaves
// a corrupt file behind while reporting success.
constexpr int64_t kAviFileLimit = INT32_MAX;

// 1 GiB RIFFs, as readers of the OpenDML form expect them; audio chunks of at
// most 1 MiB, far more than a frame's slice of any usual project.
constexpr AviLimits kDefaultAviLimits = {kAviFileLimit, int64_t(1) << 30, int64_t(1) << 20};

// The limits the writer works with.
extern AviLimits aviLimits;
