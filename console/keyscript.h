// The key script of the headless backend: the keys a test or a batch job
// types, in groups that arrive one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keytable.h"

namespace console {

struct KeyGroup {
  std::vector<std::uint8_t> keys;
  bool ctrl_break = false;  // Ctrl-Break is pressed after these keys
};

// Parses a script such as "A|{f7}|y\r|{break}". Plain characters are
// themselves; escapes \r \n \e \b \t \\ \| \{ and \xHH; named keys in braces
// ({enter} {esc} {bs} {tab} {up} {down} {left} {right} {home} {end} {pgup}
// {pgdn} {ins} {del} {f1}..{f12}, and {alt-x} for Alt with a letter or
// digit: extended keys as 0 and the scan code;
// {break} for Ctrl-Break). A bare '|' starts the next group: the first group
// is typed ahead, each later one arrives when the program next waits for a
// key with an empty buffer. An unknown name or a bad escape is an error:
// `error` is set and the result is empty.
std::vector<KeyGroup> ParseKeyScript(std::string_view script, std::string* error);

// The key table's entry for a name of the key script ("up", "f7", "enter"),
// or null.
const PcKeyCodes* KeyNamed(std::string_view name);
// Scan code of a named extended key ("up", "f7", ...), or -1.
int ScanCodeForName(std::string_view name);

}  // namespace console
