#pragma once
// The reference AVI's size as the project describes it, known before a byte of
// it is written.
#include "host_interface.h"

// False when the reference AVI of `info` cannot stay within the AVI 1.0 limit
// (avifile_size.h) even if the host delivers every audio slice exactly as
// asked: the headers, one token chunk per frame and one chunk per audio slice,
// each with its index entry, counted as the writer counts them while it writes.
bool ReferenceAviFits(const OutputInfo &info);
