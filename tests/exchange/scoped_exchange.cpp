/*
 * Builds the plain values the tests pass around: a served project at a given size, a frame request
 * for a stream size, and a printable guarding name.
 */
#include "scoped_exchange.h"

TestProject ServedProject(int32_t width, int32_t height, int32_t frameCount) {
  TestProject project;
  project.id = kServedProjectId;
  project.width = width;
  project.height = height;
  project.frameCount = frameCount;
  return project;
}

FrameRequest RequestOf(int32_t frame, int32_t width, int32_t height) {
  FrameRequest request;
  request.frame = frame;
  request.stream.width = width;
  request.stream.height = height;
  return request;
}

const char *GuardingName(ExchangeGuarding guarding) {
  // Any value other than kGuarded reads as plain.
  return guarding == ExchangeGuarding::kGuarded ? "guarded" : "plain";
}
