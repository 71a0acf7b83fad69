// MSGSHOW: shows one host display file on the local screen the way a caller
// would see it. This header holds the program-wide state, the shared routines
// and the program itself: start-up, the display loop, the page pause and the
// abort. Colour codes live in colour.h, the macro table and its configuration
// file in macrotable.h, macro codes and value formatting in macrocodes.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/textio.h"

namespace viewer {

// --- Program state (lives for the whole run) --------------------------------
extern std::string DisplayFileName;  // the resolved name of the display file
extern files::ByteReader DisplayFile;
extern std::uint8_t CurrentChar;  // the character the loop read last
extern std::uint8_t LineCount;    // counted line ends since the last page pause
extern bool PagingEnabled;
extern bool AbortEnabled;
extern bool Aborted;
// Set for a rendering into a canvas (msgrender): paging and abort are off for
// the whole display, and a code that switches paging on does nothing.
extern bool RenderMode;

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
// program with the failure convention.
std::uint8_t ReadChar();
bool AtLineEnd();
bool AtEnd();

// --- The program -------------------------------------------------------------
void ShowBanner();
void ShowUsage();
// The first parameter as typed when that file exists, else with ".msg"
// appended when that one exists, else as typed (for the message).
void ResolveDisplayFileName();
// The same choice for a name given directly: the name to open, or `typed`
// when neither exists.
std::string ResolveDisplayFileName(std::string_view typed);
// Opens DisplayFileName, resets the display flags, runs the display loop and
// the abort, and closes the file.
void ShowDisplayFile();
void DisplayLoop();
// The display loop without the fast path for runs of plain characters: one
// pass per character or code, as the loop is defined. The display must look
// the same through either; tests compare the two.
void DisplayLoopByteByByte();
// Test switch: ShowDisplayFile runs DisplayLoopByteByByte instead of
// DisplayLoop.
extern bool ByteByByteDisplay;
void PagePause();
void AbortDisplay();
// The whole run from the macro table's set-up to the exit code of a failed
// start (1 without a parameter, 2 when the file is not found); returns when
// the display has been shown, for exit code 0.
void Run();

}  // namespace viewer
