// USERVIEW's screens: the menu, the users summary, the browser and the flag
// editor, with the key wait they all read keys through.
#include <array>
#include <charconv>
#include <string>

#include "console/ascii.h"
#include "console/colours.h"
#include "console/console.h"
#include "userbrowser/userbrowser.h"

namespace userbrowser {

namespace {

using console::MoveTo;
using console::SetForeground;
using console::Write;
using console::WriteLine;

// Where each flag's mark goes on the browser screen (the blank between the
// brackets of its "[ ]") and the editor key that toggles it. Keys A-D are the
// left column top to bottom, E-H the right; bits run row by row.
struct MarkPosition {
  std::uint8_t bit;
  int column, row;
  std::uint8_t key;
};
// Tied to the text DrawUserScreen prints: it starts on row 10 and writes four lines before the
// flags, which puts them on rows 14 to 17. Moving a line or a bracket there means changing this
// table too.
constexpr std::array<MarkPosition, 8> kMarks = {{
    {UserLockedOut, 5, 14, 'A'},
    {UserDeleted, 37, 14, 'E'},
    {TrappingActivity, 5, 15, 'B'},
    {TrappingToSeparateFile, 37, 15, 'F'},
    {AutoChatTrapping, 5, 16, 'C'},
    {SeparateChatFile, 37, 16, 'G'},
    {SeparateSysopLog, 5, 17, 'D'},
    {AlertSysopOnLogon, 37, 17, 'H'},
}};

// Must equal the smallest row in kMarks, or the editor's letters stand beside the wrong flags.
constexpr int kFlagFirstRow = 14;

bool MenuKey(std::uint8_t k) { return k == 'A' || k == 'B' || k == 'Q'; }
// KeyWait upper-cases before asking, so these tests need capitals only.
bool BrowserKey(std::uint8_t k) { return k == '[' || k == ']' || k == 'Q' || k == 'E'; }
bool EditorKey(std::uint8_t k) { return (k >= 'A' && k <= 'H') || k == 'Q'; }
// Y, and every key at or below N: N, A-M, digits, blank, Enter, Escape...
bool SaveKey(std::uint8_t k) { return k == 'Y' || k <= 'N'; }

std::string Number(std::int16_t n) { return std::to_string(n); }

void WritePercent(const UserViewState& s, std::int16_t part) {
  Write(FormatPercent(SharePercent(part, s.TotalUsers)));
}

// Writes a blank for a clear flag as well, so that an X just toggled off disappears.
void DrawMarks(const UserViewState& s) {
  for (const MarkPosition& m : kMarks) {
    MoveTo(m.column, m.row);
    Write((StatusFlags(s.CurrentUser) & m.bit) ? "X" : " ");
  }
}

void DrawUserScreen(const UserViewState& s) {
  console::ClearScreen();
  MoveTo(1, 10);
  SetForeground(console::kLightCyan);
  Write("User Stats - user #");
  // Records count from 0 in the file but from 1 on screen: record 0 of 5 shows as "1 of 5".
  Write(std::to_string(s.CurrentRecord + 1));
  Write(" of ");
  WriteLine(Number(s.TotalUsers));
  SetForeground(console::kYellow);
  Write("User Name :");
  WriteLine(UserName(s.CurrentUser));
  Write("Real Name :");
  WriteLine(RealName(s.CurrentUser));
  WriteLine("User Status flags (IF X then its set for this user)");
  SetForeground(console::kWhite);
  WriteLine("   [ ] User Locked out             [ ] User deleted");
  WriteLine("   [ ] Trapping user Activity      [ ] Trapping to separate TRAP File");
  WriteLine("   [ ] Auto Chat Trapping          [ ] Separate chat file to trap");
  WriteLine("   [ ] Separate Sysop Log          [ ] Alert sysop when user logs on");
  SetForeground(console::kLightGreen);
  // Only set flags need drawing, since the lines just printed already hold blanks between the
  // brackets.
  for (const MarkPosition& m : kMarks) {
    if (StatusFlags(s.CurrentUser) & m.bit) {
      MoveTo(m.column, m.row);
      Write("X");
    }
  }
  MoveTo(4, 18);
  WriteLine("Press [, ] for next, previous record or E to edit that user (Q to quit)");
}

}  // namespace

std::uint8_t KeyWait(bool (*accepts)(std::uint8_t key)) {
  for (;;) {
    std::uint8_t key = console::UpCase(console::ReadKey());
    // With X and then A typed ahead at the menu, X is returned although MenuKey refuses it.
    // Callers must therefore cope with any code, not just those they accept.
    if (console::KeyPressed() || accepts(key)) return key;
  }
}

double SharePercent(std::int16_t part, std::int16_t total) {
  // No records: nothing to divide by, so the share is shown as 0.00.
  return total == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(total) * 100.0;
}

// Rounds on decimal digits, not on the binary value. 3.125 becomes "3.12500000000e+00", is split
// into whole "3" and fraction "12500000000", and the third decimal, 5, lifts "312" to "313",
// giving "3.13".
std::string FormatPercent(double value) {
  std::string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  // Twelve significant digits as "d.ddddddddddde+XX".
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 11);
  if (ec != std::errc()) return "0.00";
  std::string text(buf, end);
  std::size_t e = text.find('e');
  // Drops the point at index 1, leaving twelve bare digits.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  int exponent = std::stoi(text.substr(e + 1));
  // The same value as whole and fraction digits.
  std::string whole, fraction;
  int point = exponent + 1;  // digits before the decimal point
  // Values below 1 need the zeros after the point restored: 0.05 has exponent -2, so point is -1
  // and one zero goes before the digits, making "0500...".
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
  }
  // The fraction can be empty here, and the rounding below reads its third digit.
  fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
  // Keep two decimals; a third of 5 or more rounds up.
  std::string kept = whole + fraction.substr(0, 2);
  if (fraction[2] >= '5') {
    // The carry runs left through the nines: 12.995 keeps "1299", which turns into "1300" and
    // prints as 13.00.
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    // Every digit was a nine, so the number grows by one: 99.996 goes from "9999" to "10000",
    // shown as 100.00.
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  std::string integer = kept.substr(0, kept.size() - 2);
  std::size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? "0" : integer.substr(first);
  // A small negative such as -0.001 rounds to zero and must not print as "-0.00".
  if (integer == "0" && kept.substr(kept.size() - 2) == "00") sign.clear();
  return sign + integer + "." + kept.substr(kept.size() - 2);
}

void ShowMainMenu(UserViewState& s) {
  console::ClearScreen();
  MoveTo(10, 10);
  SetForeground(console::kYellow);
  WriteLine("Users.dat Demo");
  WriteLine("    ** Menu **");
  WriteLine(" A.  Show Users Summary");
  WriteLine(" B.  Show User Stats");
  WriteLine(" Q.  Quit");
  WriteLine();
  WriteLine("Press A, B or Q please");
  // A typed-ahead code that is no choice falls to the default, and Run draws the menu again.
  switch (KeyWait(MenuKey)) {
    case 'A':
      ShowUsersSummary(s);
      break;
    case 'B':
      BrowseUsers(s);
      break;
    case 'Q':
      s.QuitRequested = true;
      break;
    default:
      break;
  }
}

void ShowUsersSummary(UserViewState& s) {
  console::ClearScreen();
  MoveTo(10, 10);
  SetForeground(console::kYellow);
  // Must precede the figures: the shares below divide by the TotalUsers this sets.
  CountUsers(s);
  WriteLine("Users Summary");
  SetForeground(console::kLightCyan);
  Write("Total number of Users :");
  SetForeground(console::kWhite);
  WriteLine(Number(s.TotalUsers));
  SetForeground(console::kLightCyan);
  Write("     Total Male Users :");
  SetForeground(console::kWhite);
  Write(Number(s.MaleUsers) + " ");
  SetForeground(console::kYellow);
  WritePercent(s, s.MaleUsers);
  SetForeground(console::kLightGreen);
  WriteLine("% of total users");
  SetForeground(console::kLightCyan);
  Write("   Total Female Users :");
  SetForeground(console::kWhite);
  Write(Number(s.FemaleUsers) + " ");
  SetForeground(console::kYellow);
  WritePercent(s, s.FemaleUsers);
  SetForeground(console::kLightGreen);
  WriteLine("% of total users");
  SetForeground(console::kLightRed);
  WriteLine("Press any key to continue...");
  // The key stays in the buffer: the menu takes it as its choice.
  console::WaitForKey();
}

void BrowseUsers(UserViewState& s) {
  // Opens and closes UserFile itself, so it has to finish before OpenUserFile leaves the same file
  // open for browsing. Its TotalUsers is the upper limit for paging.
  CountUsers(s);
  OpenUserFile(s);
  s.CurrentRecord = 0;
  ReadUserRecord(s, s.CurrentRecord);
  for (;;) {
    DrawUserScreen(s);
    std::uint8_t key = KeyWait(BrowserKey);
    // Tested outside the switch, where a break would leave only the switch and not the loop.
    if (key == 'Q') break;
    switch (key) {
      case '[':
      // BrowserKey does not accept - or +, so these two arrive only when another key is already
      // waiting.
      case '-':
        --s.CurrentRecord;
        break;
      case ']':
      case '+':
        ++s.CurrentRecord;
        break;
      case 'E':
        EditUserFlags(s);
        break;
      default:
        break;
    }
    // Paging stops at both ends: with 5 users, ] on record 4 gives 5 and is pulled back to 4,
    // while [ on record 0 gives -1 and returns to 0.
    if (s.CurrentRecord < 0) s.CurrentRecord = 0;
    if (s.CurrentRecord >= s.TotalUsers)
      s.CurrentRecord = static_cast<std::int16_t>(s.TotalUsers - 1);
    // After the editor this shows the record as stored: unsaved toggles go.
    ReadUserRecord(s, s.CurrentRecord);
  }
  CloseUserFile(s);
}

// Toggles change only CurrentUser in memory, and the file is written once, after Q and a Y.
// UserFile must be open, with CurrentRecord still the record that was read.
void EditUserFlags(UserViewState& s) {
  std::uint8_t key;
  do {
    SetForeground(console::kLightBlue);
    for (int i = 0; i < 4; ++i) {
      MoveTo(1, kFlagFirstRow + i);
      Write(static_cast<std::uint8_t>('A' + i));
      Write(".");
      MoveTo(33, kFlagFirstRow + i);
      Write(static_cast<std::uint8_t>('E' + i));
      Write(".");
    }
    MoveTo(4, 19);
    SetForeground(console::kYellow);
    WriteLine("Enter A-H to toggle the flag on or off for this user, Q to end edit mode");
    key = KeyWait(EditorKey);
    // Pressing a letter twice restores its bit, so a later save flips nothing for it. Q and stray
    // codes match no entry.
    for (const MarkPosition& m : kMarks)
      if (key == m.key) s.CurrentUser[kStatusFlagsOffset] ^= m.bit;
    DrawMarks(s);
  } while (key != 'Q');
  MoveTo(10, 20);
  WriteLine("Save the changes? (if any) (Y or N)");
  // Any other answer writes nothing, and the caller's next read discards the toggles.
  if (KeyWait(SaveKey) == 'Y') WriteUserRecord(s, s.CurrentRecord);
}

void Run(UserViewState& s) {
  // Cleared first so that a state left over from an earlier quit still shows the menu.
  s.QuitRequested = false;
  while (!s.QuitRequested) ShowMainMenu(s);
}

}  // namespace userbrowser
