#pragma once
// The colour rules a user can choose for a process: ZELVANOOR_MATRIX=601|709
// and ZELVANOOR_RANGE=full|limited in its environment. The codec reads them in
// the application's process, so each application can have its own.
#include <cstdint>

#include "colour_rules.h"

constexpr char kMatrixVariable[] = "ZELVANOOR_MATRIX";
constexpr char kRangeVariable[] = "ZELVANOOR_RANGE";

// DefaultRules(height), with the matrix and the range replaced by the words
// given; a missing (null) or unknown word keeps the default.
ColourRules RulesFromSettings(int32_t height, const char *matrix, const char *range);

// The two variables as this process's environment holds them, read once (the
// codec reads them when an instance opens, not on every frame).
struct ColourSettings {
  char matrix[16];
  char range[16];
  bool hasMatrix = false;
  bool hasRange = false;
};
ColourSettings SettingsFromEnvironment();
ColourRules RulesFor(const ColourSettings &settings, int32_t height);

// RulesFor the settings of this process's environment as it is now.
ColourRules RulesFromEnvironment(int32_t height);
