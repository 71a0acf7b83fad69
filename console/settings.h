// The environment settings the console layer reads (listed in the README).
#pragma once

#include <string>

#include "console/console.h"

namespace console {

enum class ConsoleKind { kAuto, kTerminal, kHeadless };

struct Settings {
  ConsoleKind console = ConsoleKind::kAuto;  // SYSOPKIT_CONSOLE
  std::string keys;                          // SYSOPKIT_KEYS (headless)
  std::string snapshot_file;                 // SYSOPKIT_SNAPSHOT (headless)
  int start_attr = -1;                       // SYSOPKIT_ATTR, -1 when unset
  bool ice_colours = false;                  // SYSOPKIT_ICE
};

// Read once from the environment, on first use.
const Settings& GetSettings();

}  // namespace console
