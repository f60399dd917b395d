#pragma once
// State shared beside the exchange region that lets both sides refuse what the
// plain handshake cannot tell apart: a reply meant for an earlier request, a
// request the run cannot answer, a frame of another size, a second serving run,
// a run that ended or whose host died while a client waited.
//
// It lives in objects of its own names, so a plug-in or codec without it still
// works with one that has it: the region and its handshake are unchanged, a
// client that finds no guard uses the plain handshake, and a server that sees
// a request without a new serial answers it as a plain one.
//
// The record grows only at its end, by fixed-width fields, and the first eight
// keep their offsets: builds that know only those go on working with it. Such
// a build marks its run by `serving` = 1; a build that keeps the later fields
// marks it by a stamp above 1, so a client knows whether the later fields
// belong to the run that serves or were left behind by an earlier one.
#include <windows.h>

#include <cstdint>

#include "fourcc.h"

constexpr uint32_t kExchangeGuardMagic = MakeFourCC('Z', 'V', 'G', '1');

// replyStatus. A build that knows only the first two takes any other value for
// "no image".
enum : LONG {
  kReplyImage = 0,
  kReplyNoImage = 1,
  // The request was pending when a run ended or the next one started; no run
  // looked at it. Its client may ask the run that serves now.
  kReplyWithdrawn = 2,
};

// serving
enum : LONG { kNotServing = 0, kServingUnstamped = 1 };

struct ExchangeGuard {
  uint32_t magic;            // kExchangeGuardMagic once a server set it up
  SharedLong serving;        // kNotServing, kServingUnstamped or the run's stamp
  int32_t frameImageSize;    // bytes of one frame of the serving run
  int32_t frameCount;        // the run offers the tokens 0 .. frameCount - 1
  SharedLong requestSerial;  // a client's request number, written after its token
  SharedLong requestToken;
  SharedLong replySerial;  // the request number the last reply answered
  SharedLong replyStatus;  // written before the replySerial it belongs to
  // Valid while `serving` holds a stamp.
  SharedLong servingProcessId;  // the process whose death ends the run
  SharedLong runCount;          // runs started on this record; the stamp derives from it
  // The stamp of a run whose host a client gave up on after the cap: later
  // requests fail at once instead of waiting the cap again, until the serving
  // loop turns again and clears it.
  SharedLong stalledStamp;
  // The request number of a client that reads replySlot and the spare slot;
  // a request whose number is not here gets its reply at offset 0.
  SharedLong clientSerial;
  SharedLong replySlot;      // where the reply's image begins: 0 or spareOffset
  SharedLong spareOffset;    // the run's second frame slot in the region, 0: none
  SharedLong spareFrame;     // the frame rendered ahead into it, kNoSpareFrame: none
  SharedLong spareReleases;  // counts the clients that finished reading it
};
static_assert(sizeof(ExchangeGuard) == 64, "the guard record is shared between builds");

constexpr LONG kNoSpareFrame = -1;

// Request numbers and run counts go round: every step is taken in unsigned
// arithmetic, and numbers are only ever compared for equality.
inline LONG NextSerial(LONG serial) {
  return LONG(uint32_t(serial) + 1u);
}

inline bool IsStamped(LONG serving) {
  return serving != kNotServing && serving != kServingUnstamped;
}

// Server side: a fresh guard, or one kept alive by a client since an earlier
// run, set up for this run by this process; and its end, after which clients
// stop asking. Both withdraw a request left pending (status before serial)
// and signal `finishEvent`, when given, so that its client looks at once.
// `spareOffset` is where the run's spare frame slot begins in the region (0:
// the run has none).
void StartGuardedRun(ExchangeGuard *guard, int32_t frameImageSize, int32_t frameCount,
                     int32_t spareOffset, HANDLE finishEvent);
void EndGuardedRun(ExchangeGuard *guard, HANDLE finishEvent);

// Client side: the guard in a mapped view, or null when no server made one.
ExchangeGuard *UsableGuard(void *guardView);
