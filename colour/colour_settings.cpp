/*
 * Turns the two environment words into ColourRules. SettingsFromEnvironment copies them once into
 * fixed buffers, and RulesFor passes on only the ones present. RulesFromSettings then starts from
 * DefaultRules(height) and replaces the matrix or range only on an exact, case-sensitive match.
 */
#include "colour_settings.h"

#include <cstring>

#include "environment_value.h"

ColourRules RulesFromSettings(int32_t height, const char *matrix, const char *range) {
  ColourRules rules = DefaultRules(height);
  if (matrix && std::strcmp(matrix, "601") == 0) rules.matrix = Matrix::kBt601;
  if (matrix && std::strcmp(matrix, "709") == 0) rules.matrix = Matrix::kBt709;
  if (range && std::strcmp(range, "full") == 0) rules.range = SampleRange::kFull;
  if (range && std::strcmp(range, "limited") == 0) rules.range = SampleRange::kLimited;
  return rules;
}

ColourSettings SettingsFromEnvironment() {
  ColourSettings settings;
  // An unset variable, or a value too long for the 16-byte buffer, leaves the flag false, so the
  // default stays.
  settings.hasMatrix = EnvironmentValue(kMatrixVariable, settings.matrix, sizeof settings.matrix);
  settings.hasRange = EnvironmentValue(kRangeVariable, settings.range, sizeof settings.range);
  return settings;
}

ColourRules RulesFor(const ColourSettings &settings, int32_t height) {
  return RulesFromSettings(height, settings.hasMatrix ? settings.matrix : nullptr,
                           settings.hasRange ? settings.range : nullptr);
}

ColourRules RulesFromEnvironment(int32_t height) {
  return RulesFor(SettingsFromEnvironment(), height);
}
