#pragma once
// The reference AVI of a project too long for AVI 1.0, in the OpenDML (AVI
// 2.0) form laid out by odml_layout.h, with plain file writes: AVIFile cannot
// write it. The same course as the AVIFile path: the host's abort callback
// and progress once per frame, the audio asked slice by slice in order,
// nothing left open on any path.
#include <string>

#include "host_interface.h"
#include "odml_plan.h"

// Writes the file at `path` (the host's output path, widened). 1 when it is
// complete and closed. 0 after the user's abort, the file then closed whole
// with the frames and audio written so far; 0 after a failure, with its box,
// the file then deleted: a part-written file of this size is of no use, and
// its room on the disk is what the user most likely lacks.
//
// A slice the host delivers short is filled with silence to its end, so that
// later audio stays in time and the file is laid out as planned; a slice
// delivered long is cut to what was asked.
int32_t WriteLongReferenceAvi(const OutputInfo *info, const OdmlPlan &plan,
                              const std::wstring &path);
