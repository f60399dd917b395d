#pragma once
// The measure zvpipe is held against: the same bytes, already in memory,
// written into standard output by the same writer.
#include <cstdint>

#include "prepared_output.h"

// Writes the stream header and `count` frames, cycling through the prepared
// ones; the process exit code of the run (0 when all went out).
int WriteFromMemory(const PreparedOutput &prepared, int32_t count);
