#include "exchange_objects.h"

#include <cstdio>
#include <cstdlib>

#include "frame_image.h"

namespace {

// A mapping of an existing name comes back with its old size: a region left
// by an earlier run for smaller frames would let every copy overrun the view.
// The view is never larger than the pages of its mapping.
uint64_t ViewBytes(const void *address) {
  MEMORY_BASIC_INFORMATION region = {};
  if (!address || VirtualQuery(address, &region, sizeof region) != sizeof region) return 0;
  return region.RegionSize;
}

bool Holds(uint64_t viewBytes, int64_t byteCount) {
  return byteCount >= 0 && viewBytes >= uint64_t(byteCount);
}

void *MapWhole(HANDLE mapping) {
  return mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
}

HANDLE CreateRegion(const char *name, int64_t byteCount) {
  return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                            DWORD(uint64_t(byteCount) >> 32), DWORD(byteCount), name);
}

bool CreateGuard(ExchangeServer *server, const ExchangeNames &names) {
  server->named.guardMapping = CreateRegion(names.guard, sizeof(ExchangeGuard));
  server->guard = static_cast<ExchangeGuard *>(MapWhole(server->named.guardMapping));
  if (!Holds(ViewBytes(server->guard), sizeof(ExchangeGuard))) return false;
  // Marked before any other object exists, so that no client can find the
  // events while the guard still looks absent and speak the plain handshake
  // to this run; until the run starts it says that none serves.
  kernel::Store(&server->guard->magic, int32_t(kExchangeGuardMagic));
  return true;
}

void CloseIf(void *handle) {
  if (handle) CloseHandle(handle);
}

}  // namespace

ExchangeNames ExchangeNamesFor(const char *productWord) {
  ExchangeNames names;
  std::snprintf(names.memory, sizeof names.memory, "%sMemory", productWord);
  std::snprintf(names.command, sizeof names.command, "%sCommand", productWord);
  std::snprintf(names.finish, sizeof names.finish, "%sFinish", productWord);
  std::snprintf(names.mutex, sizeof names.mutex, "%sMutex", productWord);
  std::snprintf(names.guard, sizeof names.guard, "%sGuard", productWord);
  std::snprintf(names.serving, sizeof names.serving, "%sServing", productWord);
  std::snprintf(names.reply, sizeof names.reply, "%sReply", productWord);
  std::snprintf(names.request, sizeof names.request, "%sRequest", productWord);
  return names;
}

const ExchangeNames &ProductExchangeNames() {
  static const ExchangeNames names = ExchangeNamesFor(kProductWord);
  return names;
}

ExchangeSetup CreateExchangeObjects(ExchangeServer *server, const RunShape &shape,
                                    ExchangeGuarding guarding, const char *productWord) {
  const ExchangeNames names = ExchangeNamesFor(productWord);
  const int32_t bytes = FrameImageSize(shape.width, shape.height);
  *server = ExchangeServer();
  server->shape = shape;
  server->frameBytes = bytes;
  const bool guarded = guarding == ExchangeGuarding::kGuarded;
  const int32_t spareOffset = guarded ? SpareSlotOffset(bytes) : 0;
  server->named.mapping = CreateRegion(names.memory, RegionBytes(bytes, spareOffset));
  server->view = static_cast<uint8_t *>(MapWhole(server->named.mapping));
  server->viewBytes = ViewBytes(server->view);
  if (!server->view || !Holds(server->viewBytes, bytes)) return ExchangeSetup::kRegionFailed;
  if (Holds(server->viewBytes, RegionBytes(bytes, spareOffset))) server->spare.offset = spareOffset;
  if (guarded && !CreateGuard(server, names)) return ExchangeSetup::kRegionFailed;

  // Both events are manual-reset, each reset by the side that waits on it;
  // the finish event starts signalled, as after a reply.
  server->commandEvent = CreateEventA(nullptr, TRUE, FALSE, names.command);
  server->finishEvent = CreateEventA(nullptr, TRUE, TRUE, names.finish);
  server->named.mutex = CreateMutexA(nullptr, FALSE, names.mutex);
  if (!server->commandEvent || !server->finishEvent || !server->named.mutex)
    return ExchangeSetup::kSignalsFailed;
  // Only guarded clients of this build use them; without them they use the
  // command and the finish events, as earlier builds do.
  if (server->guard) {
    server->replyEvent = CreateEventA(nullptr, TRUE, FALSE, names.reply);
    server->requestEvent = CreateEventA(nullptr, TRUE, FALSE, names.request);
    if (!server->replyEvent || !server->requestEvent) return ExchangeSetup::kSignalsFailed;
  }
  // The run starts once the finish event exists: starting may have to wake a
  // client that an earlier run left waiting.
  StartServing(*server, kernel::CurrentProcess());
  return ExchangeSetup::kReady;
}

RunIdentity NewRunIdentity() {
  const ProcessIdentity process = kernel::CurrentProcess();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  RunIdentity identity;
  identity.words[0] = process.id;
  identity.words[1] = process.startLow;
  identity.words[2] = process.startHigh;
  // Never 0, so that the identity is stated even where the system gave no
  // start time.
  identity.words[3] = uint32_t(now.LowPart) | 1u;
  return identity;
}

ExchangeClient OpenExchangeObjects(const char *productWord) {
  const ExchangeNames names = ExchangeNamesFor(productWord);
  ExchangeClient client;
  client.named.mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.memory);
  client.view = static_cast<uint8_t *>(MapWhole(client.named.mapping));
  client.viewBytes = ViewBytes(client.view);
  client.commandEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.command);
  client.finishEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.finish);
  client.replyEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.reply);
  client.requestEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.request);
  client.mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, names.mutex);
  client.named.mutex = client.mutex;
  client.named.guardMapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.guard);
  client.guardView = MapWhole(client.named.guardMapping);
  // A guard mapped from a build whose record is shorter than ours is not
  // read past its end: its page holds the whole record, zeros beyond it.
  client.hostWaitCapMs = HostWaitCapMs();
  BindToServingRun(client);
  return client;
}

uint32_t HostWaitCapMs() {
  char text[16] = {};
  const DWORD length = GetEnvironmentVariableA(kHostWaitVariable, text, sizeof text);
  char *end = nullptr;
  const unsigned long seconds = length && length < sizeof text ? std::strtoul(text, &end, 10) : 0;
  const bool whole = end && end != text && *end == '\0';
  return (whole && seconds > 0 && seconds <= 86400 ? uint32_t(seconds) : kDefaultHostWaitSeconds) *
         1000u;
}

void CloseExchangeObjects(ExchangeServer *server) {
  // Ending the run wakes a client still waiting for a reply.
  StopServing(*server);
  if (server->guard) UnmapViewOfFile(server->guard);
  CloseIf(server->named.guardMapping);
  CloseIf(server->named.mutex);
  CloseIf(server->commandEvent);
  CloseIf(server->finishEvent);
  CloseIf(server->replyEvent);
  CloseIf(server->requestEvent);
  if (server->view) UnmapViewOfFile(server->view);
  CloseIf(server->named.mapping);
  *server = ExchangeServer();
}

void CloseExchangeObjects(ExchangeClient *client) {
  kernel::CloseProcess(client->knownRun.process);
  if (client->guardView) UnmapViewOfFile(client->guardView);
  CloseIf(client->named.guardMapping);
  CloseIf(client->mutex);
  CloseIf(client->commandEvent);
  CloseIf(client->finishEvent);
  CloseIf(client->replyEvent);
  CloseIf(client->requestEvent);
  if (client->view) UnmapViewOfFile(client->view);
  CloseIf(client->named.mapping);
  *client = ExchangeClient();
}

HANDLE ClaimServingRun(const char *productWord) {
  HANDLE claim = CreateMutexA(nullptr, FALSE, ExchangeNamesFor(productWord).serving);
  if (!claim) return nullptr;
  const DWORD owned = WaitForSingleObject(claim, 0);
  if (owned == WAIT_OBJECT_0 || owned == WAIT_ABANDONED) return claim;
  CloseHandle(claim);
  return nullptr;
}

void ReleaseServingRun(HANDLE claim) {
  if (!claim) return;
  ReleaseMutex(claim);
  CloseHandle(claim);
}
