#pragma once
#include "host_interface.h"
#include "run_identity.h"

// Writes the reference AVI of the run to info->outputPath: token video under
// ZVNR, its video format naming the run `identity`, and the host's PCM audio.
// 1 when complete and closed; 0 on failure (after its warning box) or when
// the user aborted.
// An unstated identity writes the plain 40-byte format of earlier builds.
int32_t WriteReferenceAvi(const OutputInfo *info, const RunIdentity &identity = RunIdentity());
