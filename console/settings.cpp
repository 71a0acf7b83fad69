// Reading the console settings from the environment.
#include "console/settings.h"

#include <cstdio>
#include <cstdlib>

namespace console {
namespace {

int GregorianWeekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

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
  s.fixed_clock = ParseClock(Env("SYSOPKIT_CLOCK"));
  std::string attr = Env("SYSOPKIT_ATTR");
  if (!attr.empty()) {
    char* end = nullptr;
    long v = std::strtol(attr.c_str(), &end, 16);
    if (end && *end == '\0' && v >= 0 && v <= 255) s.start_attr = static_cast<int>(v);
  }
  std::string ice = Env("SYSOPKIT_ICE");
  s.ice_colours = !ice.empty() && ice != "0";
  return s;
}

}  // namespace

std::optional<LocalTime> ParseClock(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int y, mo, d, h, mi, sec, hs = 0;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &hs);
  if (n < 6) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 ||
      sec > 59 || hs < 0 || hs > 99 || y < 1 || y > 9999)
    return std::nullopt;
  return LocalTime{y, mo, d, GregorianWeekday(y, mo, d), h, mi, sec, hs};
}

const Settings& GetSettings() {
  static const Settings settings = Load();
  return settings;
}

}  // namespace console
