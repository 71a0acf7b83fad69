// Macro codes: values from the macro table, the date and time, screen and
// keyboard actions, the display loop's flags, and the formatting modifiers.
#include "viewer/macrocodes.h"

#include "console/ascii.h"
#include "console/console.h"
#include "datetime/datetime.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

constexpr char kBlank = ' ';
constexpr int kMacroPauseMs = 500;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

void WriteBack(std::uint8_t lead, std::uint8_t c1, std::uint8_t c2) {
  console::Write(lead);
  console::Write(c1);
  console::Write(c2);
}

void WriteDate(ViewerState& s) {
  const datetime::DateTimeRec now = datetime::Now();
  Text date(NumberText(static_cast<std::int16_t>(now.month)));
  date.Append('/');
  date.Append(NumberText(static_cast<std::int16_t>(now.day)));
  date.Append('/');
  std::string year = std::to_string(now.year);
  date.Append(std::string_view(year).substr(year.size() < 2 ? year.size() : 2));
  WriteValue(s, date);
}

void WriteTime(ViewerState& s) {
  const datetime::DateTimeRec now = datetime::Now();
  Text time(TwoDigitText(static_cast<std::uint16_t>(now.hour)));
  time.Append(':');
  time.Append(TwoDigitText(static_cast<std::uint16_t>(now.minute)));
  time.Append(':');
  time.Append(TwoDigitText(static_cast<std::uint16_t>(now.second)));
  WriteValue(s, time);
}

// EC, EE, EL and ER: the width follows as two digits. A width of 0 (also
// one that is not two digits) sets nothing and the code is written back.
void WidthCode(ViewerState& s, std::uint8_t lead, std::uint8_t c1, std::uint8_t c2, bool& flag) {
  std::uint8_t first = ReadChar(s);
  std::uint8_t second = ReadChar(s);
  // Characters that are no width are written out before anything else.
  if (!IsDigit(first) || !IsDigit(second)) {
    console::Write(first);
    console::Write(second);
  }
  s.ModifierWidth = ParseWidth(first, second);
  if (s.ModifierWidth != 0) {
    flag = true;
  } else {
    WriteBack(lead, c1, c2);
  }
}

// The E codes; false when c2 makes none.
bool FormattingCode(ViewerState& s, std::uint8_t lead, std::uint8_t c2) {
  PendingModifierFlags& p = s.PendingModifiers;
  switch (c2) {
    case 'C':
      WidthCode(s, lead, 'E', c2, p.CentrePending);
      return true;
    case 'E':
      WidthCode(s, lead, 'E', c2, p.IndentPending);
      return true;
    case 'L':
      WidthCode(s, lead, 'E', c2, p.LeftJustifyPending);
      return true;
    case 'R':
      WidthCode(s, lead, 'E', c2, p.RightJustifyPending);
      return true;
    case 'M':
      p.MixedCasePending = true;
      return true;
    case 'N':
      p.NoSpacesPending = true;
      return true;
    case 'S':
      p.SuppressPending = true;
      return true;
    case 'U':
      p.UpperCasePending = true;
      return true;
    case 'W':
      p.LowerCasePending = true;
      return true;
    case 'P':
      // Any two characters, line ends and tildes included.
      s.ReplaceFrom = ReadChar(s);
      s.ReplaceTo = ReadChar(s);
      p.ReplacePending = true;
      return true;
    default:
      return false;
  }
}

// The S codes that are not table entries; false when c2 makes none.
bool ScreenCode(ViewerState& s, std::uint8_t c2) {
  switch (c2) {
    case 'C':
      console::ClearScreen();
      return true;  // the page count goes on
    case 'D':
      WriteDate(s);
      return true;
    case 'G':
      console::Write(7);
      return true;
    case 'H':
      console::Write(8);
      return true;
    case 'I':
      console::Write("\b \b");
      return true;
    case 'M':
      console::WriteLine();
      return true;
    case 'R':
      console::MoveTo(1, console::CursorRow());
      return true;
    case 'T':
      WriteTime(s);
      return true;
    case 'W':
      console::Delay(kMacroPauseMs);
      return true;
    default:
      return false;
  }
}

bool DisplayCode(ViewerState& s, std::uint8_t c2) {
  switch (c2) {
    case 'A':
      s.AbortEnabled = false;
      return true;
    case 'D':
      s.PagingEnabled = false;
      return true;
    case 'P':
      // A rendering keeps paging off whatever the file asks.
      if (!s.RenderMode) s.PagingEnabled = true;
      return true;  // the count goes on where it stood
    default:
      return false;
  }
}

// Steps of FormatValue, each on the work text.
void RemoveBlanks(Text& w) {
  Text out;
  for (char c : w.view()) {
    if (c != kBlank) out.Append(c);
  }
  w = out;
}

void Replace(Text& w, std::uint8_t from, std::uint8_t to) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (static_cast<std::uint8_t>(w[i]) == from) w[i] = static_cast<char>(to);
  }
}

void MixedCase(Text& w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = console::LowCase(w[i]);
    if (i == 0 || w[i - 1] == kBlank) w[i] = console::UpCase(w[i]);
  }
}

std::size_t BlanksShort(std::size_t width, std::size_t length) {
  return width > length ? width - length : 0;
}

}  // namespace

void ResetFormatting(ViewerState& s) {
  s.PendingModifiers = PendingModifierFlags{};
  s.ModifierWidth = 0;
  s.ReplaceFrom = ' ';
  s.ReplaceTo = ' ';
}

std::uint8_t ParseWidth(std::uint8_t first, std::uint8_t second) {
  if (IsDigit(first) && IsDigit(second)) {
    return static_cast<std::uint8_t>((first - '0') * 10 + (second - '0'));
  }
  return 0;
}

Text FormatValue(ViewerState& s, std::string_view text) {
  PendingModifierFlags& p = s.PendingModifiers;
  Text w(text);
  if (!p.Any()) return w;
  // The fixed order: blanks, replace, the case steps, then the width steps,
  // each on the result of the one before, each clearing its own flag.
  if (p.NoSpacesPending) RemoveBlanks(w);
  if (p.ReplacePending) Replace(w, s.ReplaceFrom, s.ReplaceTo);
  if (p.UpperCasePending) {
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = console::UpCase(w[i]);
  }
  if (p.LowerCasePending) {
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = console::LowCase(w[i]);
  }
  if (p.MixedCasePending) MixedCase(w);
  if (p.CentrePending) {
    // Halves of the width and of the length, each rounded down, and the same
    // number of blanks on both sides.
    std::size_t k = BlanksShort(s.ModifierWidth / 2u, w.size() / 2);
    Text r;
    r.Append(k, kBlank);
    r.Append(w);
    r.Append(k, kBlank);
    w = r;
  }
  if (p.IndentPending) {
    Text r;
    r.Append(s.ModifierWidth, kBlank);
    r.Append(w);
    w = r;
  }
  if (p.LeftJustifyPending) w.Append(BlanksShort(s.ModifierWidth, w.size()), kBlank);
  if (p.RightJustifyPending) {
    Text r;
    r.Append(BlanksShort(s.ModifierWidth, w.size()), kBlank);
    r.Append(w);
    w = r;
  }
  // ES: the value is used up like every other and nothing of it is written.
  if (p.SuppressPending) w.Clear();
  p = PendingModifierFlags{};
  return w;
}

void WriteValue(ViewerState& s, std::string_view text) {
  // Most values are written as they stand (as much of them as a text
  // holds): no work text to make.
  if (!s.PendingModifiers.Any()) {
    console::Write(text.substr(0, Text::kCapacity));
    return;
  }
  console::Write(FormatValue(s, text).view());
}

void HandleMacroCode(ViewerState& s, std::uint8_t lead) {
  std::uint8_t c1 = ReadChar(s);
  std::uint8_t c2 = ReadChar(s);
  bool done = false;
  if (c1 == 'E') {
    done = FormattingCode(s, lead, c2);
  } else if (c1 == 'D') {
    done = DisplayCode(s, c2);
  } else if (c1 == 'S' && c2 == 'P') {
    // The pause text as plain characters, then a key that aborts nothing.
    WriteValue(s, MacroValue(s, "SP"));
    if (console::ReadKey() == 0) console::ReadKey();
    done = true;
  } else if (c1 == 'S' && ScreenCode(s, c2)) {
    done = true;
  } else if (int entry = MacroIndex(c1, c2); entry >= 0) {
    WriteValue(s, s.MacroTable[static_cast<std::size_t>(entry)]);
    done = true;
  }
  if (!done) WriteBack(lead, c1, c2);
}

}  // namespace viewer
