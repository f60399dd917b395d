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
  if (project.run) {
    // As a run names itself: its host process (id and start time), then
    // the word that tells that process's runs apart.
    shape.identity.words[0] = 0x1D4u;
    shape.identity.words[1] = 0x5EED0u;
    shape.identity.words[2] = 0;
    shape.identity.words[3] = project.run;
  }
  return shape;
}
