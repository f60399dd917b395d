#include "codec_instance.h"

#include <new>

CodecInstance::CodecInstance()
    : exchange(OpenExchangeObjects()), colour(SettingsFromEnvironment()) {}

CodecInstance::~CodecInstance() {
  CloseExchangeObjects(&exchange);
}

bool CodecInstance::connected() const {
  return exchange.complete();
}

CodecInstance *OpenCodecInstance(ICOPEN *open) {
  // Only the type is looked at: the codec opens for every mode and refuses
  // what it cannot do message by message.
  if (open && open->fccType != kFourCCVidc) return nullptr;
  CodecInstance *instance = new (std::nothrow) CodecInstance;
  if (open) open->dwError = instance ? ICERR_OK : ICERR_MEMORY;
  return instance;
}

LRESULT CloseCodecInstance(CodecInstance *instance) {
  delete instance;
  return 1;
}
