#pragma once
// The frames of the list, one after another, through the decoder into the
// outputs: each failure told, each wrong frame told, and a run that ends on
// the way told once, where it ended, instead of once per frame after it.
#include <cstdint>
#include <string>
#include <vector>

#include "client_outputs.h"
#include "demo_check.h"
#include "frame_decoder.h"
#include "serving_check.h"
#include "video_source.h"

struct DecodeTally {
  size_t decoded = 0;  // frames the codec delivered
  size_t failed = 0;   // frames it did not, while the run still served
  size_t wrong = 0;    // delivered, but not the demo frame (with a check)
  double seconds = 0;  // spent in the decoder
  // The run stopped serving this stream at a frame of the list: that frame
  // did not come and the ones after it were not asked for.
  bool runEnded = false;
  int32_t endFrame = -1;
  size_t notAsked = 0;
  ClientExit endStatus = kClientDone;  // no run, or another run, serving now
  std::string writeError;              // an output failed: decoding stopped there
};

// `check` null: no check of the frames. `progress` whether a progress line
// is drawn.
DecodeTally DecodeFrames(VideoSource &source, FrameDecoder &decoder,
                         const std::vector<int32_t> &frames, DemoCheck *check,
                         ClientOutputs *outputs, bool progress);
