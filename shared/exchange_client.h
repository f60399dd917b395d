#pragma once
// The client role of the exchange: one frame asked of the serving run, by a
// codec instance, the pipe or a test peer. Platform-neutral: it reaches the
// kernel only through exchange_kernel.h. docs/exchange.md tells the road of a
// frame, the waits and the failures.
#include <cstdint>

#include "exchange_guard.h"
#include "exchange_kernel.h"
#include "named_object_handles.h"

// What a client knows of the stamped run that serves, learnt once per run so
// that a request needs no extra call for it: what the run serves, the serving
// process, whose death the client waits for too, and the run's spare frame slot.
struct KnownRun {
  int32_t stamp = 0;               // the run it describes (0: none yet)
  StampedRun run;                  // what the run states of itself
  KernelObject process = nullptr;  // null when it could not be opened (yet)
  bool gone = false;               // the process has ended, or did before it could be opened
  // This client gave up on the run's host after its cap: until the serving
  // loop turns again, its later requests fail at once. Another client's cap
  // is its own affair.
  bool gaveUp = false;
  int32_t spareOffset = 0;  // the spare slot, when this client's view holds it; else 0
};

// One client's handles, and what it learnt of the runs that served it. The
// client role keeps the learnt parts current under the exchange mutex.
struct ExchangeClient {
  uint8_t *view = nullptr;
  uint64_t viewBytes = 0;  // what the view holds, learnt once when it is mapped
  KernelObject commandEvent = nullptr;
  KernelObject finishEvent = nullptr;
  // Both null when a run of an earlier build made none: requests go through
  // the command event and replies through the finish event then.
  KernelObject replyEvent = nullptr;
  KernelObject requestEvent = nullptr;
  KernelObject mutex = nullptr;
  // As mapped; a client that finds no usable guard in it speaks the plain
  // handshake.
  void *guardView = nullptr;
  // How long it waits for a host that is alive but does not answer.
  uint32_t hostWaitCapMs = 0;
  KnownRun knownRun;
  // A server without the guard did not answer within the cap: its reply may
  // still come, and nothing would tell it from the next one's, so this
  // client asks it no more.
  bool plainServerGaveUp = false;
  // The project of the first run that served a stream of unstated length and
  // rate: later runs of another project are not taken for it.
  RunShape boundProject;
  NamedObjectHandles named;

  bool complete() const { return view && commandEvent && finishEvent && mutex; }
};

// The frame a client asks for, and the stream it belongs to: width and height
// always; frame count and rate where the client knows them (0: the client is
// bound to the first run that serves it); the run's identity where its
// reference AVI states one, and then that run alone serves it.
struct FrameRequest {
  int32_t frame = 0;
  RunShape stream;
};

// Receives the image where it lies in the region, for as long as the call
// lasts: the slot is not written meanwhile. `bytes` is the stream's frame
// image size.
struct FrameSink {
  void (*take)(void *context, const uint8_t *image, int32_t bytes) = nullptr;
  void *context = nullptr;
};

// Hands the image to the sink as one read of its slot.
void Deliver(const FrameSink &sink, const uint8_t *image, int32_t bytes);

enum FrameReply {
  kFrameDelivered,   // the image came: the only outcome that calls the sink
  kFrameRefused,     // the serving run has no such image (frame, shape, project, or host said so)
  kFrameUnanswered,  // no request could be made (a plain client's mutex abandoned, a failed wait)
  kFrameRunEnded,    // no run serves, or the run ended while the request waited
  kFrameHostGone,    // the process serving the run died before it answered
  kFrameCapReached,  // no answer within the cap: the host, or an application holding the exchange
};

// One frame. With a guard the client asks only what the serving run offers at
// the stream's shape, and takes only the reply to its own request; a request
// left unanswered is withdrawn before the mutex is released, so no later run
// answers it into somebody else's buffer. A stamped run is waited for as long
// as its host works on the request: until the reply, the run's end (its
// teardown wakes the client), the serving process's death, or the cap. A
// request withdrawn at a run boundary is asked again of the run that serves
// next, if one does. A server without stamp or without guard is waited for
// as long, up to the cap (it says nothing of its process). The exchange mutex
// is waited for up to the cap too.
FrameReply RequestFrame(ExchangeClient &client, const FrameRequest &request, const FrameSink &sink);

// A client that will not state its stream's frame count and rate (a codec
// instance, which sees only formats) takes the project of the run that serves
// when it opens for its own: it is most likely the run that wrote the file
// being opened. Without a run it is bound by its first delivered frame.
void BindToServingRun(ExchangeClient &client);

// Whether the run described by `run` serves `stream`: frames of its shape; of
// the run the stream names, when it names one (a reference AVI of this build);
// else of its project, when the stream states one or the client is `bound` to
// one. A run of an earlier build states only the byte count of its frames.
// The one rule behind every request and every check before one.
bool RunServesStream(const StampedRun &run, const RunShape &stream, const RunShape &bound);

enum class StreamServed {
  kServed,
  kNoRun,      // no exchange objects, or no run serving through them
  kUnguarded,  // a run of the plain handshake serves: what it serves cannot be known
  kOtherRun,   // the serving run serves another stream: another shape or project
  // The serving run has the stream's shape, length and rate, and is another
  // run than the one that wrote the file (an earlier output of the project).
  kOtherRunOfTheStream,
};

// What the run that serves now serves, asked before any frame (the pipe and
// zvclient tell the user which it is); *served, where given, gets what the
// run states of itself.
StreamServed CheckStreamServed(const ExchangeClient &client, const RunShape &stream,
                               StampedRun *served = nullptr);
