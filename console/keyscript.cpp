// Parser of the headless backend's key script.
#include "console/keyscript.h"

#include <utility>

#include "console/ascii.h"
#include "console/keytable.h"

namespace console {
namespace {

// Scans a script once from left to right, adding key bytes to the last group; a bare bar or
// {break} opens the next. A name in braces is tried as break, then as Alt with a character, then
// in kPcKeys through KeyNamed, which ScanCodeForName also uses. An error drops the groups parsed
// so far.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const PcKeyCodes* KeyNamed(std::string_view name) {
  for (const PcKeyCodes& k : kPcKeys)
    if (k.name == name) return &k;
  return nullptr;
}

int ScanCodeForName(std::string_view name) {
  const PcKeyCodes* k = KeyNamed(name);
  // "enter" is in the table but not extended, so it gives -1 like an unknown name.
  return k && k->extended ? k->plain : -1;
}

std::vector<KeyGroup> ParseKeyScript(std::string_view s, std::string* error) {
  // One group exists from the start, so back() is valid and an empty script gives one empty group,
  // unlike an error's empty vector.
  std::vector<KeyGroup> groups(1);
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return std::vector<KeyGroup>{};
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Taken anew for each character: emplace_back may move the groups, so g must not be used after
    // it.
    KeyGroup& g = groups.back();
    if (c == '|') {
      groups.emplace_back();
    } else if (c == '\\') {
      if (++i >= s.size()) return fail("key script ends in a backslash");
      switch (s[i]) {
        case 'r':
          g.keys.push_back(13);
          break;
        case 'n':
          g.keys.push_back(10);
          break;
        case 'e':
          g.keys.push_back(27);
          break;
        case 'b':
          g.keys.push_back(8);
          break;
        case 't':
          g.keys.push_back(9);
          break;
        case '\\':
        case '|':
        case '{':
        case '}':
          g.keys.push_back(static_cast<std::uint8_t>(s[i]));
          break;
        case 'x': {
          // A digit past the end counts as bad; \x1b gives 1 * 16 + 11 = 27.
          int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
          int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
          if (hi < 0 || lo < 0) return fail("bad \\x escape");
          g.keys.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
          i += 2;
          break;
        }
        default:
          return fail("unknown escape \\" + std::string(1, s[i]));
      }
    } else if (c == '{') {
      std::size_t close = s.find('}', i);
      if (close == std::string_view::npos) return fail("unclosed { in key script");
      std::string name(s.substr(i + 1, close - i - 1));
      for (char& ch : name) ch = LowCase(ch);
      i = close;
      if (name == "break") {
        g.ctrl_break = true;
        groups.emplace_back();
        continue;
      }
      // The length test comes first so that name[4] exists; {alt-x} gives 0, 45.
      if (name.size() == 5 && name.starts_with("alt-") && AltScanCode(name[4]) != 0) {
        g.keys.push_back(0);
        g.keys.push_back(AltScanCode(name[4]));
        continue;
      }
      const PcKeyCodes* key = KeyNamed(name);
      if (!key) return fail("unknown key {" + name + "}");
      if (key->extended) g.keys.push_back(0);
      g.keys.push_back(key->plain);
    } else {
      g.keys.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return groups;
}

}  // namespace console
