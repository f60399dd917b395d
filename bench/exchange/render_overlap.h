#pragma once
// A host that takes R ms to render each frame and a client that works E ms on
// each frame it gets, through the roles of shared/: how much of the two the
// spare slot lets overlap. A reader in order could reach 1 / max(R, E); taking
// turns, the exchange gives 1 / (R + E).
#include <cstdint>
#include <vector>

struct OverlapRow {
  int32_t width = 0, height = 0;
  int renderMs = 0, workMs = 0;
  bool random = false;
  double fps = 0;         // with the spare slot: the median over the batches
  double withoutFps = 0;  // the same exchange without it, in the same batches
  double noise = 0;       // the widest relative spread of either's batches
  double requestMs = 0;   // with the slot: median time in RequestFrame per frame
  double workTookMs = 0;  // median time the client's work took per frame
  int frames = 0;         // frames timed with the slot (each was checked)
  bool ok = false;        // every frame, of both, was the one asked for
};

std::vector<OverlapRow> MeasureOverlap();
