#pragma once
// What a run of a test project serves, as the exchange states it.
#include "exchange_guard.h"
#include "test_frames.h"

inline RunShape ShapeOf(const TestProject &project) {
  RunShape shape;
  shape.width = project.width;
  shape.height = project.height;
  shape.frameCount = project.frameCount;
  shape.rate = project.rate;
  shape.scale = project.scale;
  return shape;
}
