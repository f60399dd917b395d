#include "exchange_objects.h"

#include <cstdio>

#include "frame_image.h"

namespace {

// A mapping of an existing name comes back with its old size: a region left
// by an earlier run for smaller frames would let every copy overrun the view.
bool ViewHolds(const void *address, int32_t byteCount) {
  MEMORY_BASIC_INFORMATION region = {};
  if (!address || VirtualQuery(address, &region, sizeof region) == 0) return false;
  return region.RegionSize >= SIZE_T(uint32_t(byteCount));
}

void *MapWhole(HANDLE mapping) {
  return mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
}

HANDLE CreateRegion(const char *name, int32_t byteCount) {
  return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(byteCount),
                            name);
}

bool CreateGuard(ExchangeObjects *objects, const ExchangeNames &names, int32_t frameImageSize,
                 int32_t frameCount) {
  objects->guardMapping = CreateRegion(names.guard, sizeof(ExchangeGuard));
  objects->guard = static_cast<ExchangeGuard *>(MapWhole(objects->guardMapping));
  if (!ViewHolds(objects->guard, sizeof(ExchangeGuard))) return false;
  StartGuardedRun(objects->guard, frameImageSize, frameCount);
  objects->ownsRun = true;
  return true;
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
  objects->mapping = CreateRegion(names.memory, bytes);
  objects->view = MapWhole(objects->mapping);
  if (!objects->view || !ViewHolds(objects->view, bytes)) return ExchangeSetup::kRegionFailed;
  if (guarding == ExchangeGuarding::kGuarded && !CreateGuard(objects, names, bytes, frameCount))
    return ExchangeSetup::kRegionFailed;

  // Both events are manual-reset, each reset by the side that waits on it;
  // the finish event starts signalled, as after a reply.
  objects->commandEvent = CreateEventA(nullptr, TRUE, FALSE, names.command);
  objects->finishEvent = CreateEventA(nullptr, TRUE, TRUE, names.finish);
  objects->mutex = CreateMutexA(nullptr, FALSE, names.mutex);
  if (!objects->commandEvent || !objects->finishEvent || !objects->mutex)
    return ExchangeSetup::kSignalsFailed;
  return ExchangeSetup::kReady;
}

ExchangeObjects OpenExchangeObjects(const char *productWord) {
  const ExchangeNames names = ExchangeNamesFor(productWord);
  ExchangeObjects objects;
  objects.mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.memory);
  objects.view = MapWhole(objects.mapping);
  objects.commandEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.command);
  objects.finishEvent = OpenEventA(EVENT_ALL_ACCESS, FALSE, names.finish);
  objects.mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, names.mutex);
  objects.guardMapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.guard);
  objects.guard = static_cast<ExchangeGuard *>(MapWhole(objects.guardMapping));
  return objects;
}

void CloseExchangeObjects(ExchangeObjects *objects) {
  if (objects->guard) {
    if (objects->ownsRun) EndGuardedRun(objects->guard);
    UnmapViewOfFile(objects->guard);
  }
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
