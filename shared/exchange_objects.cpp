#include "exchange_objects.h"

#include <cstdio>
#include <cstdlib>

#include "frame_image.h"

namespace {

// A mapping of an existing name comes back with its old size: a region left
// by an earlier run for smaller frames would let every copy overrun the view.
// The view is never larger than the pages of its mapping.
SIZE_T ViewBytes(const void *address) {
  MEMORY_BASIC_INFORMATION region = {};
  if (!address || VirtualQuery(address, &region, sizeof region) != sizeof region) return 0;
  return region.RegionSize;
}

bool Holds(SIZE_T viewBytes, int64_t byteCount) {
  return byteCount >= 0 && uint64_t(viewBytes) >= uint64_t(byteCount);
}

void *MapWhole(HANDLE mapping) {
  return mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
}

HANDLE CreateRegion(const char *name, int64_t byteCount) {
  return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                            DWORD(uint64_t(byteCount) >> 32), DWORD(byteCount), name);
}

bool CreateGuard(ExchangeObjects *objects, const ExchangeNames &names) {
  objects->guardMapping = CreateRegion(names.guard, sizeof(ExchangeGuard));
  objects->guard = static_cast<ExchangeGuard *>(MapWhole(objects->guardMapping));
  return Holds(ViewBytes(objects->guard), sizeof(ExchangeGuard));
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
  return names;
}

const ExchangeNames &ProductExchangeNames() {
  static const ExchangeNames names = ExchangeNamesFor(kProductWord);
  return names;
}

ExchangeSetup CreateExchangeObjects(ExchangeObjects *objects, int32_t width, int32_t height,
                                    int32_t frameCount, ExchangeGuarding guarding,
                                    const char *productWord) {
  const ExchangeNames names = ExchangeNamesFor(productWord);
  const int32_t bytes = FrameImageSize(width, height);
  *objects = ExchangeObjects();
  const bool guarded = guarding == ExchangeGuarding::kGuarded;
  const int32_t spareOffset = guarded ? SpareSlotOffset(bytes) : 0;
  objects->mapping = CreateRegion(names.memory, RegionBytes(bytes, spareOffset));
  objects->view = MapWhole(objects->mapping);
  objects->viewBytes = ViewBytes(objects->view);
  if (!objects->view || !Holds(objects->viewBytes, bytes)) return ExchangeSetup::kRegionFailed;
  if (Holds(objects->viewBytes, RegionBytes(bytes, spareOffset)))
    objects->spare.offset = spareOffset;
  if (guarded && !CreateGuard(objects, names)) return ExchangeSetup::kRegionFailed;

  // Both events are manual-reset, each reset by the side that waits on it;
  // the finish event starts signalled, as after a reply.
  objects->commandEvent = CreateEventA(nullptr, TRUE, FALSE, names.command);
  objects->finishEvent = CreateEventA(nullptr, TRUE, TRUE, names.finish);
  objects->mutex = CreateMutexA(nullptr, FALSE, names.mutex);
  if (!objects->commandEvent || !objects->finishEvent || !objects->mutex)
    return ExchangeSetup::kSignalsFailed;
  // The run starts once the finish event exists: starting may have to wake a
  // client that an earlier run left waiting.
  if (objects->guard) {
    StartGuardedRun(objects->guard, bytes, frameCount, objects->spare.offset, objects->finishEvent);
    objects->ownsRun = true;
  }
  return ExchangeSetup::kReady;
}

ExchangeObjects OpenExchangeObjects(const char *productWord) {
  const ExchangeNames names = ExchangeNamesFor(productWord);
  ExchangeObjects objects;
  objects.mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.memory);
  objects.view = MapWhole(objects.mapping);
  objects.viewBytes = ViewBytes(objects.view);
  objects.commandEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.command);
  objects.finishEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.finish);
  objects.mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, names.mutex);
  objects.guardMapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.guard);
  objects.guard = static_cast<ExchangeGuard *>(MapWhole(objects.guardMapping));
  objects.hostWaitCapMs = HostWaitCapMs();
  return objects;
}

DWORD HostWaitCapMs() {
  char text[16] = {};
  const DWORD length = GetEnvironmentVariableA(kHostWaitVariable, text, sizeof text);
  char *end = nullptr;
  const unsigned long seconds = length && length < sizeof text ? std::strtoul(text, &end, 10) : 0;
  const bool whole = end && end != text && *end == '\0';
  return (whole && seconds > 0 && seconds <= 86400 ? DWORD(seconds) : kDefaultHostWaitSeconds) *
         1000u;
}

void CloseExchangeObjects(ExchangeObjects *objects) {
  if (objects->guard) {
    // Ending the run wakes a client still waiting for a reply.
    if (objects->ownsRun) EndGuardedRun(objects->guard, objects->finishEvent);
    UnmapViewOfFile(objects->guard);
  }
  if (objects->knownRun.process) CloseHandle(objects->knownRun.process);
  if (objects->guardMapping) CloseHandle(objects->guardMapping);
  if (objects->mutex) CloseHandle(objects->mutex);
  if (objects->commandEvent) CloseHandle(objects->commandEvent);
  if (objects->finishEvent) CloseHandle(objects->finishEvent);
  if (objects->view) UnmapViewOfFile(objects->view);
  if (objects->mapping) CloseHandle(objects->mapping);
  *objects = ExchangeObjects();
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
