/*
 * Fills the writer's call table with the platform's AVIFile entries and the plug-in's own helpers,
 * during static initialisation.
 */
#include "avifile_calls.h"

#include "avi_length_mend.h"
#include "messages.h"
#include "write_probe.h"

AviFileCalls PlatformAviFileCalls() {
  AviFileCalls calls;
  calls.fileInit = AVIFileInit;
  calls.fileOpen = AVIFileOpenW;
  // The ANSI entry is taken to match the AVISTREAMINFOA that the table's createStream takes.
  calls.createStream = AVIFileCreateStreamA;
  calls.setFormat = AVIStreamSetFormat;
  calls.write = AVIStreamWrite;
  calls.streamRelease = AVIStreamRelease;
  calls.fileRelease = AVIFileRelease;
  calls.fileExit = AVIFileExit;
  calls.mendAudioLength = MendAudioLength;
  calls.whyNotWritable = WhyNotWritable;
  calls.showWarning = ShowWarning;
  return calls;
}

AviFileCalls aviFileCalls = PlatformAviFileCalls();
