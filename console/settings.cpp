// Reading the console settings from the environment.
#include "console/settings.h"

#include <cstdlib>

namespace console {
namespace {

// getenv returns null for an unset name, and a std::string must not be built from null, so that
// case is replaced first.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

Settings Load() {
  Settings s;
  std::string kind = Env("SYSOPKIT_CONSOLE");
  if (kind == "headless") s.console = ConsoleKind::kHeadless;
  if (kind == "terminal") s.console = ConsoleKind::kTerminal;
  s.keys = Env("SYSOPKIT_KEYS");
  s.snapshot_file = Env("SYSOPKIT_SNAPSHOT");
  std::string attr = Env("SYSOPKIT_ATTR");
  if (!attr.empty()) {
    char* end = nullptr;
    long v = std::strtol(attr.c_str(), &end, 16);
    // The whole text must be hex and fit one byte: "1F" gives 31, while "1G" stops early and "100"
    // is 256, so both keep the default -1.
    if (end && *end == '\0' && v >= 0 && v <= 255) s.start_attr = static_cast<int>(v);
  }
  std::string ice = Env("SYSOPKIT_ICE");
  s.ice_colours = !ice.empty() && ice != "0";
  return s;
}

}  // namespace

const Settings& GetSettings() {
  static const Settings settings = Load();
  return settings;
}

}  // namespace console
