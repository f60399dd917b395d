#pragma once
// zvpipe's exit codes: one per way a run can end, so that a script can tell
// them apart. Every code but 0 comes with one line on standard error.
enum PipeExit : int {
  kExitDone = 0,          // every frame asked for went out whole
  kExitHostStopped = 1,   // the serving run did not deliver a frame; the frames before it went out
  kExitUsage = 2,         // bad arguments, or a file that is no usable reference AVI
  kExitNoRun = 3,         // no serving run (nothing was written)
  kExitOtherRun = 4,      // the reference AVI belongs to another run (nothing was written)
  kExitReaderClosed = 5,  // the program reading standard output closed it early
  kExitOutputFailed = 6,  // standard output or the WAV file could not be written
};
