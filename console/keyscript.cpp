// Parser of the headless backend's key script.
#include "console/keyscript.h"

#include <array>
#include <cctype>
#include <utility>

namespace console {
namespace {

struct NamedKey {
  std::string_view name;
  int scan;
};

// PC scan codes of the extended keys.
constexpr std::array<NamedKey, 22> kExtendedKeys = {{
    {"up", 72},   {"down", 80}, {"left", 75}, {"right", 77}, {"home", 71}, {"end", 79},
    {"pgup", 73}, {"pgdn", 81}, {"ins", 82},  {"del", 83},   {"f1", 59},   {"f2", 60},
    {"f3", 61},   {"f4", 62},   {"f5", 63},   {"f6", 64},    {"f7", 65},   {"f8", 66},
    {"f9", 67},   {"f10", 68},  {"f11", 133}, {"f12", 134},
}};

struct PlainKey {
  std::string_view name;
  std::uint8_t code;
};
constexpr std::array<PlainKey, 4> kPlainKeys = {{{"enter", 13}, {"esc", 27}, {"bs", 8}, {"tab", 9}}};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ScanCodeForName(std::string_view name) {
  for (const auto& k : kExtendedKeys)
    if (k.name == name) return k.scan;
  return -1;
}

std::vector<KeyGroup> ParseKeyScript(std::string_view s, std::string* error) {
  std::vector<KeyGroup> groups(1);
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return std::vector<KeyGroup>{};
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    KeyGroup& g = groups.back();
    if (c == '|') {
      groups.emplace_back();
    } else if (c == '\\') {
      if (++i >= s.size()) return fail("key script ends in a backslash");
      switch (s[i]) {
        case 'r': g.keys.push_back(13); break;
        case 'n': g.keys.push_back(10); break;
        case 'e': g.keys.push_back(27); break;
        case 'b': g.keys.push_back(8); break;
        case 't': g.keys.push_back(9); break;
        case '\\': case '|': case '{': case '}': g.keys.push_back(static_cast<std::uint8_t>(s[i])); break;
        case 'x': {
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
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      i = close;
      if (name == "break") {
        g.ctrl_break = true;
        groups.emplace_back();
        continue;
      }
      bool found = false;
      for (const auto& k : kPlainKeys) {
        if (k.name == name) {
          g.keys.push_back(k.code);
          found = true;
        }
      }
      if (!found) {
        int scan = ScanCodeForName(name);
        if (scan < 0) return fail("unknown key {" + name + "}");
        g.keys.push_back(0);
        g.keys.push_back(static_cast<std::uint8_t>(scan));
      }
    } else {
      g.keys.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return groups;
}

}  // namespace console
