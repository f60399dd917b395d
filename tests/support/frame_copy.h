#pragma once
// One frame copied whole into a buffer of the stream's frame image size, for
// callers that compare or keep the image rather than convert it in place.
#include <cstring>

#include "exchange_client.h"

inline FrameReply RequestFrameCopy(ExchangeClient &client, const FrameRequest &request,
                                   void *output) {
  FrameSink sink;
  sink.take = [](void *context, const uint8_t *image, int32_t bytes) {
    std::memcpy(context, image, uint32_t(bytes));
  };
  sink.context = output;
  return RequestFrame(client, request, sink);
}
