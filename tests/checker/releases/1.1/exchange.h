#pragma once
// The run-time contract between the output plug-in (the server) and every codec
// instance (a client): the named objects, the two time-outs and the two roles of
// one request/reply step. Both deliverables compile this file.
//
// How a frame travels between this build's plug-in and this build's codec: the
// run is guarded and stamped (exchange_guard.h), and its region holds two frame
// images, slot 0 and the spare slot (spare_slot.h).
//
// A round trip, for a frame not waiting in the spare slot. The client takes the
// exchange mutex, numbers its request in the guard (token; its number in
// clientSerial, which says it reads replySlot; then requestSerial), resets the
// finish event and, in one call, sets the command event and waits on the
// finish event (SignalObjectAndWait). The server wakes on the command, resets
// it, has the host render the frame, copies it into slot 0, writes replySlot,
// replyStatus and then replySerial, and in one call sets the finish event and
// waits for the next command. Client: mutex wait, reset, signal-and-wait,
// release; server: reset, signal-and-wait. The finish reset stays because the
// event is shared with clients of the plain handshake; nothing else is reset
// for a numbered request, and the newer-request check of a plain reply is not
// made: the numbers tell replies apart.
//
// Rendering ahead, for a reader in order. Once a request for frame k followed
// one for k - 1, the server has the host render k + 1 while the client works on
// k, copies it into the spare slot and publishes its number (spareFrame) once
// the copy is complete. A client that asks for k + 1 swaps that number out
// under the mutex, copies the frame and counts itself out (spareReleases),
// writes kSpareReleasedToken at offset 0 and sets the command event: no round
// trip (mutex wait, signal, release). The server then renders k + 2 (the host
// may have rendered it already, while the reader copied and worked: the copy
// into the slot waits, within the same turn, until the reader is through). A
// client that asks while k + 1 is still being rendered makes an ordinary
// numbered request; its reply names the spare slot, so the frame is copied
// once either way. A request for another frame discards the slot's frame and
// waits at most for the render in progress; the serving loop's turn grows by
// at most one render, so the host's abort is seen that much later at most. The
// slot costs one frame of memory per run, allocated with the region.
//
// Peers of earlier builds. A client without the guard speaks the plain
// handshake (token at offset 0, reply at offset 0, kClientReplyTimeoutMs), and
// the server answers it as before. A client whose request number is not in
// clientSerial gets its reply in slot 0 and never a frame from the spare slot.
// A server without a stamp gets numbered requests with the same waits as
// before and never a take from the spare slot.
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
// request and, if one came, answers it with the host's frame; or, with a
// reader in order, has the host render the frame it will ask for next. A turn
// calls fetchVideo once at most. With a guard, a
// token outside the run's frames never reaches the host and is answered with
// "no image", and a reply is never written for a request that a newer one has
// replaced. A plain request (from a client without the guard) gets no answer
// when there is no image or a newer request waits: its client times out and
// keeps its buffer, which beats a wrong image.
void ServeFrameRequest(ExchangeObjects &server, int32_t width, int32_t height,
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
