#pragma once
// The reference AVI's form and size as the project describes it, known before
// a byte of it is written: the one place that decides between AVI 1.0 and the
// OpenDML form.
#include "host_interface.h"
#include "odml_plan.h"
#include "run_identity.h"

enum class AviForm {
  kAvi1,     // through AVIFile, as every earlier build wrote it
  kOpenDml,  // the project's own writer (long_avi_writer.h)
  kTooLarge  // neither form can hold the project
};

struct AviFilePlan {
  AviForm form = AviForm::kTooLarge;
  int64_t bytes = 0;  // the most the file will take on disk
  OdmlPlan odml;      // for kOpenDml
};

// AVI 1.0 whenever the file stays within aviLimits.avi1FileBytes even if the
// host delivers every audio slice exactly as asked: the headers, one token
// chunk per frame and one chunk per audio slice, each with its index entry,
// counted as the AVIFile path counts them while it writes. Otherwise the
// OpenDML form, where it can hold the project.
AviFilePlan PlanReferenceAvi(const OutputInfo &info, const RunIdentity &identity);
