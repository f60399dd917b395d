#pragma once
// Whether a decoded image is the demo project's frame, in any output format.
#include <cstdint>
#include <string>
#include <vector>

#include "colour_rules.h"
#include "output_format.h"

struct DemoCheck {
  const OutputFormat *format = nullptr;
  ColourRules rules;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> frame, expected;  // room for the demo frame and its conversion
};

DemoCheck MakeDemoCheck(const OutputFormat &format, const ColourRules &rules, int32_t width,
                        int32_t height);

// True when `image` is exactly demo frame `frame` in the check's format (for
// YUV: the colour library's conversion under the check's rules); otherwise
// says what the image holds instead.
bool IsDemoImage(DemoCheck &check, const uint8_t *image, int32_t frame, std::string *found);
