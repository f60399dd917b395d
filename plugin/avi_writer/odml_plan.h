#pragma once
// The reference AVI's OpenDML form for one project, laid out ahead of
// writing: its streams, its shape, and the file's size to the byte. The
// writer delivers every slice in full (silence for what the host did not
// deliver), so the file it writes is laid out exactly so.
#include "host_interface.h"
#include "odml_layout.h"
#include "odml_records.h"
#include "run_identity.h"

struct OdmlPlan {
  bool fits = false;  // false: the form cannot hold the project (odml_layout.h)
  OdmlStreams streams;
  OdmlShape shape;
  int64_t bytes = 0;
};

OdmlPlan PlanOdml(const OutputInfo &info, const RunIdentity &identity, const AviLimits &limits);

// The byte count of the audio slice of `frame` as the writer writes it.
int64_t SliceBytes(const OutputInfo &info, int32_t frame);
