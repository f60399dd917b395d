#pragma once
// Whether the reference AVI fits on the disk it goes to, asked before a byte
// of it is written.
#include <cstdint>
#include <string>

#include "warning.h"

// False when the volume of `path` has less room than `bytes`, counting the
// room of a file at `path` that the new one replaces; `warning` then names
// the path and both figures. True as well where the free space cannot be
// told: the writing then finds out for itself.
bool RoomOnDisk(const std::wstring &path, int64_t bytes, Warning *warning);
