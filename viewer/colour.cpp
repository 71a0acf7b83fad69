// Colour codes and the routines through which the viewer sets colours.
#include "viewer/colour.h"

#include <span>

#include "console/console.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

bool IsDecimalDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// 0-9 and A-F; lower-case letters are not digits here.
bool IsHexDigit(std::uint8_t c) { return IsDecimalDigit(c) || (c >= 'A' && c <= 'F'); }

// Needs a character that passed IsHexDigit, since nothing is checked here: '7' gives 7 and 'E'
// gives 'E' - 'A' + 10 = 14.
std::uint8_t HexValue(std::uint8_t c) {
  return static_cast<std::uint8_t>(IsDecimalDigit(c) ? c - '0' : c - 'A' + 10);
}

// Applies a valid code, or writes the three characters back unchanged.
void ApplyOrWriteBack(std::uint8_t lead, std::uint8_t c1, std::uint8_t c2) {
  // Any lead other than the pipe is judged by the backquote rules.
  if (lead == kPipe) {
    if (IsPipeCode(c1, c2)) {
      ApplyPipeCode(c1, c2);
      return;
    }
  } else if (IsBackquoteCode(c1, c2)) {
    ApplyBackquoteCode(c1, c2);
    return;
  }
  console::Write(lead);
  console::Write(c1);
  console::Write(c2);
}

}  // namespace

void SetForeground(std::uint8_t colour) { console::SetForeground(colour); }

void SetBackground(std::uint8_t colour) { console::SetBackground(colour); }

void SetColours(std::uint8_t foreground, std::uint8_t background) {
  SetBackground(background);
  SetForeground(foreground);
}

bool IsPipeCode(std::uint8_t c1, std::uint8_t c2) {
  // The first digit decides how far the second may go: 00-29 take any digit, while after a 3 only
  // 30 and 31 are codes.
  if (c1 >= '0' && c1 <= '2') return IsDecimalDigit(c2);
  return c1 == '3' && (c2 == '0' || c2 == '1');
}

bool IsBackquoteCode(std::uint8_t c1, std::uint8_t c2) { return IsHexDigit(c1) && IsHexDigit(c2); }

void ApplyPipeCode(std::uint8_t c1, std::uint8_t c2) {
  auto number = static_cast<std::uint8_t>((c1 - '0') * 10 + (c2 - '0'));
  // Three ranges: 00-15 set the foreground with blink off, 16-23 the background (20 gives 4), and
  // 24-31 a blinking foreground (25 gives 17, which is colour 1 with blink).
  if (number <= 15) {
    SetForeground(number);
  } else if (number <= 23) {
    SetBackground(static_cast<std::uint8_t>(number - 16));
  } else {
    SetForeground(static_cast<std::uint8_t>(number - 8));  // 16-23: blinking 0-7
  }
}

void ApplyBackquoteCode(std::uint8_t c1, std::uint8_t c2) {
  std::uint8_t high = HexValue(c1);
  std::uint8_t low = HexValue(c2);
  // The first digit's top bit is the blink and its lower three the background: 9E has high 9 and
  // low 14, so foreground 30 (14 blinking) on background 1.
  auto foreground = static_cast<std::uint8_t>(high < 8 ? low : low + 16);
  SetColours(foreground, static_cast<std::uint8_t>(high % 8));
}

void HandleColourCode(ViewerState& s, std::uint8_t lead) {
  // Two separate statements fix the reading order; as arguments of one call the two reads could
  // happen in either order.
  std::uint8_t c1 = ReadChar(s);
  std::uint8_t c2 = ReadChar(s);
  ApplyOrWriteBack(lead, c1, c2);
}

bool TakeBufferedColourCode(ViewerState& s) {
  std::span<const std::uint8_t> b = s.DisplayFile.Buffered();
  // A code cut off by the buffer's end is refused here even if the file goes on.
  if (b.size() < 3) return false;
  const std::uint8_t lead = b[0], c1 = b[1], c2 = b[2];
  if (lead == kPipe && IsPipeCode(c1, c2)) {
    ApplyPipeCode(c1, c2);
  } else if (lead == kBackquote && IsBackquoteCode(c1, c2)) {
    ApplyBackquoteCode(c1, c2);
  } else {
    return false;
  }
  s.CurrentChar = lead;
  s.DisplayFile.Skip(3);
  return true;
}

void WriteWithColourCodes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<std::uint8_t>(text[i]);
    if ((c == kBackquote || c == kPipe) && i + 2 < text.size()) {
      ApplyOrWriteBack(c, static_cast<std::uint8_t>(text[i + 1]),
                       static_cast<std::uint8_t>(text[i + 2]));
      // All three characters are used up even when they are no code, so a lead among them starts
      // nothing: "||04" writes "||0", then "4".
      i += 3;
    } else {
      console::Write(c);
      ++i;
    }
  }
}

}  // namespace viewer
