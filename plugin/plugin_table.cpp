#include <cstdio>

#include "host_interface.h"
#include "messages.h"
#include "output_run.h"

namespace {

// Pairs of description and pattern for the host's file dialog, closed by an
// empty string: 41 bytes in all.
const char kFileFilter[] = "AviFile (*.avi)\0*.avi\0AllFile (*.*)\0*.*\0";
static_assert(sizeof kFileFilter == 41, "the filter list is 41 bytes with its closing NUL");

// The product word and the release's version, written before the host first
// sees the table.
char infoText[96];

bool WriteInfoText() {
  std::snprintf(infoText, sizeof infoText, "%s %s - frame server by the %s authors", kProductWord,
                ZELVANOOR_VERSION, kProductWord);
  return true;
}

OutputPluginTable pluginTable = {
    0, kDisplayName, kFileFilter, infoText, nullptr, nullptr, &RunOutput, {},
};

}  // namespace

extern "C" OutputPluginTable *__cdecl GetOutputPluginTable(void) {
  static const bool written = WriteInfoText();
  (void)written;
  return &pluginTable;
}
