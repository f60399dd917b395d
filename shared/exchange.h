#pragma once
// The run-time contract between the output plug-in (the server) and every codec
// instance (a client): the named objects, the two time-outs and the two roles of
// one request/reply step. Both deliverables compile this file.
#include <windows.h>

#include <cstdint>

#include "exchange_objects.h"
#include "fourcc.h"
#include "frame_image.h"

constexpr DWORD kServerPollMs = 250;           // how long the serving loop waits for a request
constexpr DWORD kClientReplyTimeoutMs = 2000;  // how long a client waits for a server without stamp
// How long a client waits for a stamped run before it looks at the serving
// process too; the host's death is noticed within this much.
constexpr DWORD kClientFirstWaitMs = 250;

// The host's frame callback (cdecl, as every call across the host boundary).
typedef void *(__cdecl *FetchVideoCallback)(int32_t frame);

// Server role, one turn of the serving loop: waits up to kServerPollMs for a
// request and, if one came, answers it with the host's frame. With a guard, a
// token outside the run's frames never reaches the host and is answered with
// "no image", and a reply is never written for a request that a newer one has
// replaced. A plain request (from a client without the guard) gets no answer
// when there is no image or a newer request waits: its client times out and
// keeps its buffer, which beats a wrong image.
void ServeFrameRequest(const ExchangeObjects &server, int32_t width, int32_t height,
                       FetchVideoCallback fetchVideo);

// Client role, one frame: sends the token at input[0..3] and copies byteCount
// bytes of the reply into output; output is written only for kFrameDelivered.
// With a guard it asks only for what the serving run offers at the size it
// serves, and takes only the reply to its own request. A request left
// unanswered is withdrawn before the mutex is released, so no later run
// answers it into somebody else's buffer.
//
// How long it waits depends on what serves. A run with a stamp (this build's
// plug-in) is waited for as long as its host works on the request, however
// long the host renders: the wait ends when the reply comes, when the run ends
// (its teardown wakes the client), when the serving process dies (the client
// waits on that process too), or, for a host alive but stuck, after the cap
// (HostWaitCapMs, minutes). A request withdrawn at a run boundary is asked
// again of the run that serves next, if one does. Toward a server without
// stamp or without guard the client waits kClientReplyTimeoutMs, as before.
enum FrameReply {
  kFrameDelivered,   // the image came: the only outcome that writes output
  kFrameRefused,     // the serving run has no such image (token, size or host said so)
  kFrameUnanswered,  // a server without stamp gave no answer in kClientReplyTimeoutMs
  kFrameRunEnded,    // no run serves, or the run ended while the request waited
  kFrameHostGone,    // the process serving the run died before it answered
  kFrameCapReached,  // the host lived but gave no answer within the cap
};
FrameReply RequestFrame(const ExchangeObjects &client, const void *input, void *output,
                        int32_t byteCount);
