/*
 * Compares a decoded image with the demo frame it should be. MakeDemoCheck sizes two scratch
 * buffers once, so IsDemoImage can render and convert each frame into them without allocating.
 */
#include "demo_check.h"

#include <cstring>

#include "demo_project.h"
#include "frame_image.h"

DemoCheck MakeDemoCheck(const OutputFormat &format, const ColourRules &rules, int32_t width,
                        int32_t height) {
  DemoCheck check;
  check.format = &format;
  check.rules = rules;
  check.width = width;
  check.height = height;
  check.frame.resize(size_t(FrameImageSize(width, height)));
  check.expected.resize(size_t(FormatImageBytes(format, width, height)));
  return check;
}

bool IsDemoImage(DemoCheck &check, const uint8_t *image, int32_t frame, std::string *found) {
  if (check.format->id == FormatId::kRgb24) {
    // The frame image itself: its pixels also tell which frame it is.
    int32_t other = -1;
    if (IsDemoFrame(image, frame, check.width, check.height, &other)) return true;
    *found = "the pixels encode frame " + std::to_string(other);
    return false;
  }
  // For any other format, the frame is rendered, converted under the check's rules and compared
  // byte for byte. The first difference is reported, such as "byte 7 of 1536 is 80, not 81".
  RenderDemoFrame(frame, check.width, check.height, check.frame.data());
  ConvertFrame(*check.format, check.rules, check.frame.data(), check.width, check.height,
               check.expected.data());
  const size_t bytes = check.expected.size();
  for (size_t i = 0; i < bytes; ++i)
    if (image[i] != check.expected[i]) {
      *found = "byte " + std::to_string(i) + " of " + std::to_string(bytes) + " is " +
               std::to_string(image[i]) + ", not " + std::to_string(check.expected[i]);
      return false;
    }
  return true;
}
