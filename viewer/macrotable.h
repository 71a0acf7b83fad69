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

inline constexpr std::size_t kMacroCount = 143;

struct MacroDefault {
  char key[3];        // two upper-case letters
  const char* value;  // the built-in value
};
// The keys in table order with their built-in values.
extern const std::array<MacroDefault, kMacroCount> kMacroDefaults;

// The built-in values as texts, in table order (made once, on first use).
const std::array<Text, kMacroCount>& BuiltInValues();

// The table itself; InitMacroTable is its only writer.
extern std::array<Text, kMacroCount> MacroTable;

// Index of the entry whose key is c1 c2, or -1 when no entry has that key.
// Keys are matched exactly (lower-case letters match nothing).
int MacroIndex(std::uint8_t c1, std::uint8_t c2);
// The entry with the key `key` (which must be one).
const Text& MacroValue(std::string_view key);

// The configuration file's full name, built by LocateConfigFile; empty when
// the environment names no directory.
extern std::string ConfigFileName;

// Fills the table with its built-in values, applies the configuration file
// `config_file` when it names one that exists, and resets the formatting
// state. The screen is not touched.
void InitMacroTable(const std::string& config_file);
// MSGSHOW's whole start-up step: clears the screen, locates the
// configuration file (ConfigFileName) and sets the table up from it.
void InitMacroTable();
// ConfigFileName := the value of the last TG, TELEGARD or BBS variable in the
// environment, followed by "\msgshow.cfg".
void LocateConfigFile();
// Replaces entries from the file named by ConfigFileName.
void ReadConfigFile();

}  // namespace viewer
