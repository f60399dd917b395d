#pragma once
#include "codec_registration.h"
#include "exchange_objects.h"
#include "host_interface.h"

// One output run, owned by RunOutput for its duration: the frame it serves
// and the exchange objects it holds, beside the claim that makes it the only
// serving run, and its codec registrations.
struct OutputRun {
  RunShape shape;
  HANDLE servingClaim = nullptr;
  ExchangeServer exchange;
  CodecRegistration codecs;
};

// One output run: register the codec, create the exchange objects, write the
// reference AVI, serve frames until the host's abort callback returns exactly 1.
// Returns 1 when the run ended through the user's abort while serving, else 0.
int32_t __cdecl RunOutput(OutputInfo *info);

// Registers the codec (and the other bitness's, where it can) and creates the
// exchange objects for the run's frame size; on failure reports it in a box,
// releases what it made and returns 0.
// An existing region of the same name that is too small for the run counts as
// a failed mapping; a codec file missing beside the plug-in, as a failed
// registration.
int32_t OpenExchange(OutputRun *run);

// Releases the exchange objects and removes the codec registrations.
int32_t CloseExchange(OutputRun *run);
