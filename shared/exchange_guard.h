#pragma once
// State shared beside the exchange region that lets both sides refuse what the
// plain handshake cannot tell apart: a reply meant for another request, a
// request the run cannot answer, a stream of another shape or project, a
// second serving run, a run that ended or whose host died while a client
// waited. docs/exchange.md tells the whole road of a frame.
//
// It lives in objects of its own names, so a plug-in or codec without it still
// works with one that has it: the region and its handshake are unchanged, a
// client that finds no guard uses the plain handshake, and a server that sees
// a request without a new serial answers it as a plain one.
//
// The record grows only at its end, by 32-bit fields, and earlier fields keep
// their offsets: builds that know only the first ones go on working with it.
// A build that knows only the first eight marks its run by `serving` = 1; one
// that knows the first sixteen by a stamp above 1; this one also writes the
// run's shape and identity, marked by `shapeStamp` = its stamp, so a client
// knows which fields belong to the run that serves now.
#include <cstdint>

#include "exchange_kernel.h"
#include "fourcc.h"
#include "run_identity.h"

constexpr uint32_t kExchangeGuardMagic = MakeFourCC('Z', 'V', 'G', '1');

// replyStatus. A build that knows only the first two takes any other value for
// "no image".
enum : int32_t {
  kReplyImage = 0,
  kReplyNoImage = 1,
  // The request was pending when a run ended or the next one started; no run
  // looked at it. Its client may ask the run that serves now.
  kReplyWithdrawn = 2,
};

// serving
enum : int32_t { kNotServing = 0, kServingUnstamped = 1 };

// What a run serves, as a client compares it with the stream it decodes:
// frames of width x height at 24 bits, frameCount of them at rate / scale
// frames per second, of the run `identity` names. Two projects whose frames
// have the same byte count are still two runs.
struct RunShape {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameCount = 0;
  uint32_t rate = 0;
  uint32_t scale = 0;
  RunIdentity identity;  // unstated: a file of an earlier build, or a run of one
};

// Every field is a word that another process may touch at any time, so each
// is a SharedWord, reached only through the kernel's word operations. The
// fields that describe the run (its shape, its process's start time, its
// identity) are several words each: a client reads them between two looks at
// `serving`, as a sequence lock (ReadRunUnderStamp), because a run that starts
// meanwhile rewrites them while `serving` says that none serves.
struct ExchangeGuard {
  SharedWord magic;           // kExchangeGuardMagic once a server set it up
  SharedWord serving;         // kNotServing, kServingUnstamped or the run's stamp
  SharedWord frameImageSize;  // bytes of one frame of the serving run
  SharedWord frameCount;      // the run offers the tokens 0 .. frameCount - 1
  SharedWord requestSerial;   // a client's request number, written after its token
  SharedWord requestToken;
  SharedWord replySerial;  // the request number the last reply answered
  SharedWord replyStatus;  // written before the replySerial it belongs to
  // Valid while `serving` holds a stamp.
  SharedWord servingProcessId;  // the process whose death ends the run
  SharedWord runCount;          // runs started on this record; the stamp derives from it
  // The stamp of a run whose host a client gave up on after the cap: later
  // requests fail at once instead of waiting the cap again, until the serving
  // loop turns again and clears it.
  SharedWord stalledStamp;
  // The request number of a client that reads replySlot and the spare slot;
  // a request whose number is not here gets its reply at offset 0.
  SharedWord clientSerial;
  SharedWord replySlot;      // where the reply's image begins: 0 or spareOffset
  SharedWord spareOffset;    // the run's second frame slot in the region, 0: none
  SharedWord spareFrame;     // the frame rendered ahead into it, kNoSpareFrame: none
  SharedWord spareReleases;  // counts the clients that finished reading it
  // Valid while `serving` holds the same stamp as shapeStamp.
  SharedWord shapeStamp;
  SharedWord width;
  SharedWord height;
  SharedWord bitCount;  // of the frame images: 24
  SharedWord rate;
  SharedWord scale;
  // When the serving process started: with its id, it names the process even
  // after the system has given the id to another one.
  SharedWord servingStartLow;
  SharedWord servingStartHigh;
  // The request number of a client that waits for its reply on the reply
  // event, which only such clients wait on: the finish event stays what the
  // plain handshake knows it as, so that no signal for a numbered reply can
  // be taken by a client of the plain handshake for its own.
  SharedWord replyEventSerial;
  // Valid while `serving` holds the same stamp as identityStamp: a run of an
  // earlier build leaves these as they were, and states no identity.
  SharedWord identityStamp;
  SharedWord identity[4];
  SharedWord reserved[2];
};
static_assert(sizeof(ExchangeGuard) == 128, "the guard record is shared between builds");

constexpr int32_t kNoSpareFrame = -1;
constexpr int32_t kFrameBitCount = 24;

// Request numbers and run counts go round: every step is taken in unsigned
// arithmetic, and numbers are only ever compared for equality.
inline int32_t NextSerial(int32_t serial) {
  return int32_t(uint32_t(serial) + 1u);
}

inline bool IsStamped(int32_t serving) {
  return serving != kNotServing && serving != kServingUnstamped;
}

// Server side: a fresh guard, or one kept alive by a client since an earlier
// run, set up for this run of `shape` by the process `host`; and its end,
// after which clients stop asking. Both withdraw a request left pending and
// return true with its number in *withdrawn; the caller wakes its client.
// `spareOffset` is where the run's spare frame slot begins in the region (0:
// the run has none).
bool StartGuardedRun(ExchangeGuard *guard, const RunShape &shape, int32_t spareOffset,
                     const ProcessIdentity &host, int32_t *withdrawn);
bool EndGuardedRun(ExchangeGuard *guard, int32_t *withdrawn);

// Server side: settles the request `serial`, taken up while the last reply
// was `prior`, with `status` (written first, so whoever sees the number reads
// the status that belongs to it). False when the number moved meanwhile: its
// client withdrew it, or settled it as withdrawn, first; nobody reads this
// reply then.
bool SettleRequest(ExchangeGuard *guard, int32_t serial, int32_t prior, int32_t status);

// Client side: withdraws its own request `serial`, so that no later turn, of
// this run or the next, answers it. False when the server settled it first:
// the reply and its status stand, and the client reads them.
bool WithdrawRequest(ExchangeGuard *guard, int32_t serial);

// Client side: the guard in a mapped view, or null when no server made one.
ExchangeGuard *UsableGuard(void *guardView);

// What a client reads of the run stamped `stamp`, all of it under the stamp.
struct StampedRun {
  int32_t frameImageSize = 0;
  int32_t frameCount = 0;
  bool shapeStated = false;  // false: a run of an earlier build, which states only the two above
  RunShape shape;            // with the identity, when the run states one
  ProcessIdentity host;      // the start time is 0 where the run states none
  int32_t spareOffset = 0;
};

// Client side: reads the fields of the run stamped `stamp` between two looks
// at `serving`, as a sequence lock: false when that run no longer serves (or
// never did), and nothing read may then be used.
bool ReadRunUnderStamp(const ExchangeGuard *guard, int32_t stamp, StampedRun *run);
