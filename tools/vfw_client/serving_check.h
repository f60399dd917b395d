#pragma once
// Whether a run serves the stream of the AVI being opened, asked of the
// exchange before any frame: a decoder that finds no run, or another run,
// can only hand out black, so zvclient says which before it starts.
#include <string>

#include "video_source.h"

// zvclient's exit codes; 3 and 4 as zvpipe's, so scripts read both alike.
enum ClientExit : int {
  kClientDone = 0,          // every frame asked for was delivered (and verified)
  kClientFramesFailed = 1,  // a frame was not delivered, or was wrong
  kClientUsage = 2,         // bad arguments, or a file that is no usable reference AVI
  kClientNoRun = 3,         // no serving run
  kClientOtherRun = 4,      // the serving run serves another stream
};

// kClientDone when the serving run serves this AVI's stream; else the exit
// code and, in *why, what the user is told.
ClientExit CheckServed(VideoSource &source, std::string *why);
