#pragma once
#include "codec_registration.h"
#include "exchange_objects.h"
#include "host_interface.h"
#include "notice_box.h"
#include "serving_tally.h"
#include "serving_window.h"

// One output run, owned by RunOutput for its duration: the frame it serves
// and the exchange objects it holds, beside the claim that makes it the only
// serving run, its codec registrations, the box that tells a serving run's
// user that the registry refused the codec, and the window that shows what
// the run serves (with its tally, which the serving loop keeps).
struct OutputRun {
  RunShape shape;
  HANDLE servingClaim = nullptr;
  ExchangeServer exchange;
  CodecRegistration codecs;
  NoticeBox notice;
  ServingTally tally;
  ServingWindow window;
};

// One output run: register the codec, create the exchange objects, write the
// reference AVI, serve frames until the host's abort callback returns exactly 1
// or the user presses the serving window's Stop. Returns 1 when the run ended
// through either while serving, else 0.
int32_t __cdecl RunOutput(OutputInfo *info);

// RunOutput's course in a fresh `run` whose registration calls the caller
// has chosen.
int32_t RunOutputIn(OutputRun *run, OutputInfo *info);

// Registers the codec (and the other bitness's, where it can) unless the setup
// program has installed it, and creates the exchange objects for the run's
// frame size; on failure reports it in a box, releases what it made and
// returns 0. An existing region of the same name that is too small for the
// run counts as a failed mapping. A registration the registry refuses is no
// failure: the exchange needs none, and the run tells the user once it serves.
int32_t OpenExchange(OutputRun *run);

// Closes the notice box and the serving window if they still show, releases
// the exchange objects and removes the codec registrations the run made.
void CloseExchange(OutputRun *run);
