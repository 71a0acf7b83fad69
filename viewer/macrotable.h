// The macro table: 143 sample values, each selected by a two-letter key, that
// stand in for the host's live values. The built-in values can be replaced
// entry by entry from msgshow.cfg, found through the host's environment
// variable (TG, TELEGARD or BBS).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/text.h"

namespace viewer {

struct ViewerState;

inline constexpr std::size_t kMacroCount = 143;

struct MacroDefault {
  char key[3];        // two upper-case letters
  const char* value;  // the built-in value
};
// The keys in table order with their built-in values.
extern const std::array<MacroDefault, kMacroCount> kMacroDefaults;

// The table itself is the program state's MacroTable (viewer.h).

// The built-in values as texts, in table order (made once, on first use).
const std::array<Text, kMacroCount>& BuiltInValues();

// Index of the entry whose key is c1 c2, or -1 when no entry has that key.
// Keys are matched exactly (lower-case letters match nothing).
int MacroIndex(std::uint8_t c1, std::uint8_t c2);
// The entry of the state's table with the key `key` (which must be one).
const Text& MacroValue(const ViewerState& s, std::string_view key);

// Fills the table with its built-in values, applies the configuration file
// `config_file` when it names one that exists, and resets the formatting
// state. The screen is not touched.
void InitMacroTable(ViewerState& s, const std::string& config_file);
// MSGSHOW's whole start-up step: clears the screen, locates the
// configuration file (ConfigFileName) and sets the table up from it.
void InitMacroTable(ViewerState& s);
// ConfigFileName := the value of the last TG, TELEGARD or BBS variable in the
// environment, followed by "\msgshow.cfg".
void LocateConfigFile(ViewerState& s);
// Replaces entries from the file named by ConfigFileName.
void ReadConfigFile(ViewerState& s);

}  // namespace viewer
