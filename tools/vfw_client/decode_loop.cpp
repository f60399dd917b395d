#include "decode_loop.h"

#include <windows.h>

#include <cstdio>

#include "progress_line.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

DecodeTally DecodeFrames(VideoSource &source, FrameDecoder &decoder,
                         const std::vector<int32_t> &frames, DemoCheck *check,
                         ClientOutputs *outputs, bool progress) {
  DecodeTally tally;
  ProgressLine line;
  line.program = "zvclient";
  StartProgress(&line, int32_t(frames.size()), !progress);
  std::string error;
  for (size_t done = 0; done < frames.size(); ++done) {
    const int32_t frame = frames[done];
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const uint8_t *image = DecodeFrame(source, decoder, frame, &error);
    QueryPerformanceCounter(&after);
    tally.seconds += Seconds(before, after);
    // A frame that did not come because the run is over: every later one
    // would fail the same way, each after the codec's wait.
    std::string why;
    const ClientExit served = image ? kClientDone : CheckServed(source, &why);
    if (served != kClientDone) {
      tally.runEnded = true;
      tally.endFrame = frame;
      tally.notAsked = frames.size() - done - 1;
      tally.endStatus = served;
      break;
    }
    ShowProgress(&line, int32_t(done + 1));
    if (!WriteDecodedFrame(outputs, done, frame, image, &tally.writeError)) break;
    if (!image) {
      // Each failure is told, and the rest are still tried: the summary
      // says how many came.
      std::printf("  frame %ld: FAILED (%s)\n", long(frame), error.c_str());
      ++tally.failed;
      continue;
    }
    ++tally.decoded;
    std::string found;
    if (check && !IsDemoImage(*check, image, frame, &found)) {
      std::printf("  frame %ld: WRONG (%s)\n", long(frame), found.c_str());
      ++tally.wrong;
    }
  }
  EndProgress(&line);
  return tally;
}
