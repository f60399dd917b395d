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

ColourRules RulesFromEnvironment(int32_t height) {
  char matrix[16], range[16];
  return RulesFromSettings(height, EnvironmentValue(kMatrixVariable, matrix, sizeof matrix),
                           EnvironmentValue(kRangeVariable, range, sizeof range));
}
