// Macro codes of display files (a tilde and two letters, some followed by two
// more characters) and the formatting modifiers that change how the next
// value is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "viewer/text.h"

namespace viewer {

inline constexpr std::uint8_t kTilde = 126;

// The formatting modifiers waiting for the next value.
struct PendingModifierFlags {
  bool CentrePending = false;        // EC + width
  bool IndentPending = false;        // EE + width
  bool LeftJustifyPending = false;   // EL + width
  bool RightJustifyPending = false;  // ER + width
  bool MixedCasePending = false;     // EM
  bool NoSpacesPending = false;      // EN
  bool ReplacePending = false;       // EP + two characters
  bool UpperCasePending = false;     // EU
  bool LowerCasePending = false;     // EW
  bool SuppressPending = false;      // ES: the next value is not written
  bool Any() const {
    return CentrePending || IndentPending || LeftJustifyPending || RightJustifyPending ||
           MixedCasePending || NoSpacesPending || ReplacePending || UpperCasePending ||
           LowerCasePending || SuppressPending;
  }
};

struct ViewerState;

// No modifier pending, width 0, both replace characters blank.
void ResetFormatting(ViewerState& s);

// Reads the code's characters from the display file and acts on it, or writes
// it back as three characters when it is no code.
void HandleMacroCode(ViewerState& s, std::uint8_t lead);
// Two decimal digits give 0-99; anything else gives 0 (and the caller
// writes the two characters out). Writes nothing itself.
std::uint8_t ParseWidth(std::uint8_t first, std::uint8_t second);
// Applies the pending modifiers in their fixed order and clears them.
Text FormatValue(ViewerState& s, std::string_view text);
// FormatValue, then the result written as plain text.
void WriteValue(ViewerState& s, std::string_view text);

}  // namespace viewer
