// Colour codes of display files: a backquote followed by two upper-case
// hexadecimal digits sets the whole attribute; a pipe followed by 00-31
// changes the foreground, the background or the blink. Every other pair is
// not a code and is written back as it stands.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

struct ViewerState;

inline constexpr std::uint8_t kBackquote = 96;
inline constexpr std::uint8_t kPipe = 124;

// Colour 16 or more: foreground colour mod 16 with blink on; below 16 that
// foreground with blink off. The background is kept.
void SetForeground(std::uint8_t colour);
// Background colour mod 8; foreground and blink kept.
void SetBackground(std::uint8_t colour);
// Background first, foreground last, so the foreground's blink decides.
void SetColours(std::uint8_t foreground, std::uint8_t background);

bool IsPipeCode(std::uint8_t c1, std::uint8_t c2);
bool IsBackquoteCode(std::uint8_t c1, std::uint8_t c2);
void ApplyPipeCode(std::uint8_t c1, std::uint8_t c2);
void ApplyBackquoteCode(std::uint8_t c1, std::uint8_t c2);

// Reads the two characters after the lead (CurrentChar) from the display file
// and applies the code, or writes the three characters when it is none.
void HandleColourCode(ViewerState& s, std::uint8_t lead);
// The same for a valid colour code whose three bytes are all in the display
// file's buffer, taken from it at once (CurrentChar becomes the lead); false,
// with nothing taken, for anything else.
bool TakeBufferedColourCode(ViewerState& s);
// Writes a text held in memory, applying the colour codes in it.
void WriteWithColourCodes(std::string_view text);

}  // namespace viewer
