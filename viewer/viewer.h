// MSGSHOW: shows one host display file on the local screen the way a caller
// would see it. This header holds the program-wide state, the shared routines
// and the program itself: start-up, the display loop, the page pause and the
// abort. Colour codes live in colour.h, the macro table and its configuration
// file in macrotable.h, macro codes and value formatting in macrocodes.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/textio.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"

namespace viewer {

// --- Program state (lives for the whole run) --------------------------------
// Everything MSGSHOW keeps, in one place that each step receives: the display
// (this header), the formatting modifiers waiting for the next value
// (macrocodes.h) and the macro table (macrotable.h). A rendering (msgrender)
// runs the same steps over a state of its own.
struct ViewerState {
  std::string DisplayFileName;  // the resolved name of the display file
  files::ByteReader DisplayFile;
  std::uint8_t CurrentChar = 0;  // the character the loop read last
  std::uint8_t LineCount = 0;    // counted line ends since the last page pause
  bool PagingEnabled = true;
  bool AbortEnabled = true;
  bool Aborted = false;
  // Set for a rendering into a canvas (msgrender): paging and abort are off
  // for the whole display, and a code that switches paging on does nothing.
  bool RenderMode = false;
  // Test switch: the display loop takes one pass per character or code, with
  // no fast path for runs of plain characters. The display must look the
  // same either way; tests compare the two.
  bool ByteByByte = false;

  // The formatting modifiers (reset by InitMacroTable and ResetFormatting).
  PendingModifierFlags PendingModifiers;
  std::uint8_t ModifierWidth = 0;  // 0-99, shared by the four width modifiers
  std::uint8_t ReplaceFrom = ' ';
  std::uint8_t ReplaceTo = ' ';

  // The macro table, filled by InitMacroTable, and the configuration file's
  // full name (LocateConfigFile); empty when the environment names no
  // directory.
  std::array<Text, kMacroCount> MacroTable;
  std::string ConfigFileName;
};

inline constexpr std::uint8_t kLinesPerPage = 24;

// --- Shared routines ---------------------------------------------------------
// Sets the foreground colour (0-31, 16 and up blinking), then writes the text.
void WriteColoured(std::uint8_t colour, std::string_view text);
void WriteLineColoured(std::uint8_t colour, std::string_view text);
// Decimal, a one-digit result padded to two: 7 gives "07", 123 gives "123".
std::string TwoDigitText(std::uint16_t number);
std::string NumberText(std::int16_t number);
// True when the file can be opened for reading and closed again; never fails.
bool FileExists(std::string_view name);

// The display file's reader, with every read checked: a read error ends the
// program with the failure convention. A byte is read inline: the codes of
// a display file read a few bytes each.
[[noreturn]] void DisplayReadFailed(const ViewerState& s);
inline std::uint8_t ReadChar(ViewerState& s) {
  std::uint8_t c = s.DisplayFile.ReadChar();
  if (s.DisplayFile.error() != 0) DisplayReadFailed(s);
  return c;
}
bool AtLineEnd(ViewerState& s);
bool AtEnd(ViewerState& s);

// --- The program -------------------------------------------------------------
void ShowBanner();
void ShowUsage();
// The first parameter as typed when that file exists, else with ".msg"
// appended when that one exists, else as typed (for the message).
void ResolveDisplayFileName(ViewerState& s);
// The same choice for a name given directly: the name to open, or `typed`
// when neither exists.
std::string ResolveDisplayFileName(std::string_view typed);
// Opens DisplayFileName, resets the display flags, runs the display loop and
// the abort, and closes the file.
void ShowDisplayFile(ViewerState& s);
void DisplayLoop(ViewerState& s);
void PagePause(ViewerState& s);
void AbortDisplay();
// Shows the display file `name` for a rendering: paging and abort off, the
// formatting modifiers cleared, the macro table as `s` holds it.
void RenderDisplayFile(ViewerState& s, std::string_view name);
// The whole run from the macro table's set-up to the exit code of a failed
// start (1 without a parameter, 2 when the file is not found); returns when
// the display has been shown, for exit code 0.
void Run(ViewerState& s);

}  // namespace viewer
