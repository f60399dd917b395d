#pragma once
// The exchange alone: the product's own server and client roles
// (ServeFrameRequest and RequestFrame of shared/, which the plug-in and the
// codec compile), between two processes of this program, with prepared frames.
#include <cstdint>
#include <vector>

#include "exchange_objects.h"
#include "roles.h"

// Which server role a serving process runs.
enum ServerVariant {
  kServerShared = 0,  // ServeFrameRequest of shared/, on the real names, with the guard
  // ServeFrameRequest of shared/ on a run made without the guard, on private
  // names: the plain handshake, as a client of an earlier build meets it.
  kServerPlain = 1,
  // ServeFrameRequest of shared/ with the guard but without the spare slot, on
  // private names: the exchange as it was before frames were rendered ahead.
  kServerSharedWithoutSpare = 2,
};

// How a client walks the run's frames.
enum FrameOrder {
  kCycle,    // 0 .. 3 again and again (the earlier blocks)
  kInOrder,  // 0, 1, 2, ... through all of the run's frames, then again
  kRandom,   // drawn at random among them
};

// The run's frames for kCycle: as many as the serving process prepares.
constexpr int32_t kCycleFrames = 4;

// Role side: creates the objects as the plug-in does and serves prepared
// frames of a run of `frames` frames until the control block says stop; each
// frame takes the control block's renderMs.
int RunServeRole(int32_t width, int32_t height, int32_t frames, int variant);

struct ServingProcess {
  int variant = kServerShared;
  int32_t width = 0, height = 0;
  HANDLE process = nullptr;
  HANDLE controlMapping = nullptr;
  Control *control = nullptr;
  ExchangeClient objects;  // the client's handles
  std::vector<uint8_t> output;
  int32_t frames = kCycleFrames;  // the run's frames
  FrameOrder order = kCycle;
  DWORD workMs = 0;  // the client's own work after each frame, timed with it
  // With work: each frame's time in RequestFrame and in the work, apart.
  std::vector<double> requestTimes, workTimes;
  int32_t next = 0;
  uint32_t seed = 1;
  bool ok = true;     // every frame arrived with the index it was asked for
  RoleReport client;  // this process
  RoleReport server;  // filled by StopExchangeServer
};

// Starts a serving process for the size; the memory and allocation watch of
// both sides starts after `watchFrom` frames (0: no watch).
bool StartExchangeServer(ServingProcess *server, int32_t width, int32_t height, int watchFrom,
                         int variant = kServerShared, int32_t frames = kCycleFrames);
// How long the serving process takes for each frame from now on.
void SetRenderMs(ServingProcess *server, DWORD renderMs);
// Appends the time of each of `frames` requests (with the client's work).
void ExchangeBatch(ServingProcess *server, int frames, std::vector<double> *samples);
void StopExchangeServer(ServingProcess *server);
