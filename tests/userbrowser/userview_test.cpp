// USERVIEW end to end: the menu, the summary and its rounding, the browser's
// labels and marks, clamping, the flag editor's keys, the save question, and
// every failure leaving users.dat as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/configviewer/paused_run.h"
#include "tests/support/run.h"

namespace {

using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::Snapshot;
using testsupport::TempDir;
using testsupport::WriteFile;

// Offsets within a record count from 0, so byte k of record n sits at n * 694 + k in the file. The
// flag byte of the second record, for instance, is at 694 + 457 = 1151.
constexpr std::size_t kRecordSize = 694;
constexpr std::size_t kSexAt = 241;
constexpr std::size_t kFlagsAt = 457;

// One users.dat record. The bytes USERVIEW does not use hold a pattern that
// differs from record to record, so a stray read or write shows.
struct User {
  // Defaults make a complete record, so a test names only the fields it cares about. Bytes puts
  // the name at 1 to 36, before the real name's length byte at 37; a longer name would be partly
  // overwritten by that byte.
  std::string name = "USER";
  std::string real = "Real Name";
  char sex = 'M';
  std::uint8_t flags = 0;
  int name_len = -1;  // the length byte, when not the text's

  // The pattern goes down first and the fields are laid over it, so the order matters: sex and
  // flags are written last and win over a real name long enough to reach them. A real name of up
  // to 203 characters (38 + 203 = 241) stops short of the sex byte.
  std::string Bytes(std::size_t index) const {
    std::string r(kRecordSize, '\0');
    // The pattern's values run from 1 to 250, so it never holds a zero byte. Neighbouring records
    // differ by 31 (modulo 250) at the same offset: byte 2 is 15 in record 0 and 46 in record 1.
    for (std::size_t i = 0; i < kRecordSize; ++i)
      r[i] = static_cast<char>(1 + (i * 7 + index * 31) % 250);
    // A name_len of 0 or more replaces the real length, which lets a test claim more characters
    // than the name has. The cast keeps the low byte, so 255 is stored as 0xFF.
    r[0] = static_cast<char>(name_len >= 0 ? name_len : static_cast<int>(name.size()));
    r.replace(1, name.size(), name);
    r[37] = static_cast<char>(real.size());
    r.replace(38, real.size(), real);
    r[kSexAt] = sex;
    r[kFlagsAt] = static_cast<char>(flags);
    return r;
  }
};

std::string UsersFile(const std::vector<User>& users) {
  std::string bytes;
  // The position in the list is also the pattern's index, so two equal users still give different
  // records.
  for (std::size_t i = 0; i < users.size(); ++i) bytes += users[i].Bytes(i);
  return bytes;
}

// Users whose sexes are the given bytes, one record each.
std::vector<User> WithSexes(const std::string& sexes) {
  std::vector<User> users;
  // The loop goes by the string's length, so a NUL among the sexes also makes a record.
  for (char c : sexes) users.push_back({.name = "U", .real = "R", .sex = c});
  return users;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Runs the program in the test's directory, where it finds users.dat. A "|" in the keys holds back
// the following keys until the program waits with nothing left to read, and each such wait gives a
// snapshot. One more is taken at exit, so a run that uses all its keys has one snapshot more than
// it has bars: "A|Q" gives two.
RunResult Userview(const TempDir& dir, const std::string& keys) {
  RunOptions o;
  o.cwd = dir.path();
  o.keys = keys;
  return RunProgram(USERVIEW, o);
}

// Joins the rows with line breaks but puts none after the last, to match the text Snapshot::Screen
// gives. With 9 leading blank rows, rows[0] is on screen row 10 and rows[i] on row 10 + i, which
// is where the row numbers in the tests below come from.
std::string Rows(int leading_blank_rows, const std::vector<std::string>& rows) {
  std::string s(static_cast<std::size_t>(leading_blank_rows), '\n');
  for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? "\n" : "") + rows[i];
  return s;
}

// The title is on row 10 and the prompt on row 16, so the cursor waits on row 17.
const std::string kMenu =
    Rows(9, {"         Users.dat Demo", "    ** Menu **", " A.  Show Users Summary",
             " B.  Show User Stats", " Q.  Quit", "", "Press A, B or Q please"});

// The percentages are passed as text, so the expected rounding is spelled out by each test and not
// computed a second time here.
std::string Summary(int total, int male, int female, const std::string& male_pct,
                    const std::string& female_pct) {
  return Rows(
      9,
      {"         Users Summary", "Total number of Users :" + std::to_string(total),
       "     Total Male Users :" + std::to_string(male) + " " + male_pct + "% of total users",
       "   Total Female Users :" + std::to_string(female) + " " + female_pct + "% of total users",
       "Press any key to continue..."});
}

// The four flag lines with marks for `flags`, and with the editor's letters.
std::vector<std::string> FlagLines(std::uint8_t flags, bool letters) {
  std::vector<std::string> lines = {
      "   [ ] User Locked out             [ ] User deleted",
      "   [ ] Trapping user Activity      [ ] Trapping to separate TRAP File",
      "   [ ] Auto Chat Trapping          [ ] Separate chat file to trap",
      "   [ ] Separate Sysop Log          [ ] Alert sysop when user logs on"};
  // Each row shows two neighbouring bits: bit 2 * row on the left and bit 2 * row + 1 on the
  // right. Flags 0x12, bits 1 and 4, put an X at "User deleted" in row 0 and at "Auto Chat
  // Trapping" in row 2.
  for (int row = 0; row < 4; ++row) {
    std::string& l = lines[static_cast<std::size_t>(row)];
    if (flags & (1 << (2 * row))) l[4] = 'X';
    if (flags & (1 << (2 * row + 1))) l[36] = 'X';
    if (letters) {
      // The letters go down the columns while the bits go across the rows, so A to D are bits 0,
      // 2, 4, 6 and E to H are bits 1, 3, 5, 7. Two blanks are replaced by two characters, so the
      // mark positions stay put.
      l.replace(0, 2, std::string(1, static_cast<char>('A' + row)) + ".");
      l.replace(32, 2, std::string(1, static_cast<char>('E' + row)) + ".");
    }
  }
  return lines;
}

const std::string kBrowsePrompt =
    "   Press [, ] for next, previous record or E to edit that user (Q to quit)";
const std::string kEditPrompt =
    "   Enter A-H to toggle the flag on or off for this user, Q to end edit mode";
const std::string kSavePrompt = "         Save the changes? (if any) (Y or N)";

// The label counts from 1 while records count from 0. The flags come as their own argument so that
// a test can expect a changed byte without altering the user it wrote to the file. The rows run
// from 10 to 18, which leaves row 19 empty; OnlyYAtTheSaveQuestionWrites relies on that to tell
// this screen from the editor's.
std::string Browser(int label, int total, const User& u, std::uint8_t flags) {
  std::vector<std::string> rows = {
      "User Stats - user #" + std::to_string(label) + " of " + std::to_string(total),
      "User Name :" + u.name, "Real Name :" + u.real,
      "User Status flags (IF X then its set for this user)"};
  for (auto& l : FlagLines(flags, false)) rows.push_back(l);
  rows.push_back(kBrowsePrompt);
  return Rows(9, rows);
}
std::string Browser(int label, int total, const User& u) {
  return Browser(label, total, u, u.flags);
}

// The editor keeps the browser's screen and its prompt on row 18, adds its own prompt on row 19
// and, once Q is pressed, the save question on row 20.
std::string Editor(int label, int total, const User& u, std::uint8_t flags,
                   bool save_question = false) {
  std::vector<std::string> rows = {
      "User Stats - user #" + std::to_string(label) + " of " + std::to_string(total),
      "User Name :" + u.name, "Real Name :" + u.real,
      "User Status flags (IF X then its set for this user)"};
  for (auto& l : FlagLines(flags, true)) rows.push_back(l);
  rows.push_back(kBrowsePrompt);
  rows.push_back(kEditPrompt);
  if (save_question) rows.push_back(kSavePrompt);
  return Rows(9, rows);
}

// Mark positions by bit: column and row.
constexpr int kMarkColumn[8] = {5, 37, 5, 37, 5, 37, 5, 37};
// Both tables count from 1, as the snapshots do, while FlagLines indexes its strings from 0. Bit 3
// is at column 37 of row 15, which is index 36 in the second flag line.
constexpr int kMarkRow[8] = {14, 14, 15, 15, 16, 16, 17, 17};

std::vector<std::string> Screens(const RunResult& r) {
  std::vector<std::string> s;
  for (const Snapshot& snap : r.snapshots) s.push_back(snap.Screen());
  return s;
}

// ---------------------------------------------------------------- menu

TEST(UserviewMenu, DrawsTheMenuAndLeavesItOnScreenAtQuit) {
  TempDir dir;
  // The empty first group makes the menu wait once before Q arrives, so there is a snapshot at the
  // wait and one at the exit.
  auto r = Userview(dir, "|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.snapshots.size(), 2u);
  for (const Snapshot& s : r.snapshots) {
    EXPECT_EQ(s.Screen(), kMenu);
    // Column 10 of row 10 is the first letter of the title and column 22 of row 16 the last letter
    // of the prompt, so the colour is checked at both ends of the menu.
    EXPECT_EQ(s.Attr(10, 10), 0x0E);
    EXPECT_EQ(s.Attr(22, 16), 0x0E);
    EXPECT_EQ(s.attr, 0x0E);
    EXPECT_EQ(s.cursor_column, 1);
    EXPECT_EQ(s.cursor_row, 17);
  }
  EXPECT_EQ(r.last().kind, "exit");
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(DirectoryContents(dir.path()).empty());  // no file opened, none created
}

TEST(UserviewMenu, KeysOtherThanABQAreIgnoredWhileNothingElseWaits) {
  // Each key alone, then Q in the next group: the menu waits once in between.
  for (const std::string key : {"C", "c", "x", "1", "\\r", "\\e", " ", "[", "{up}"}) {
    SCOPED_TRACE(key);
    TempDir dir;
    // Two snapshots prove that the key did nothing: the menu waited again after it, and only then
    // came the Q that ended the run.
    auto r = Userview(dir, key + "|Q");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.snapshots.size(), 2u);
    EXPECT_EQ(r.snapshots[0].kind, "wait");
    EXPECT_EQ(r.snapshots[0].Screen(), kMenu);
  }
}

TEST(UserviewMenu, AKeyEndsTheWaitWhenAnotherIsWaiting) {
  // The first key is dropped with no action because the next one waits; the
  // menu is drawn again and takes the second; Page-Down's second code is Q.
  for (const std::string keys : {"xq", "cQ", "{pgdn}", "Zq"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    // There is no bar in these keys, so the second one is already waiting when the first is read.
    auto r = Userview(dir, keys);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.snapshots.size(), 1u);  // quit without ever waiting
    EXPECT_EQ(r.last().kind, "exit");
  }
}

// ---------------------------------------------------------------- summary

TEST(UserviewSummary, CountsAndPercentages) {
  struct Case {
    const char* name;
    std::vector<User> users;
    int total, male, female;
    const char* male_pct;
    const char* female_pct;
  };
  // The middle user gets every flag and an empty name, so its length byte is 0. It still counts,
  // as a female, which leaves 2 males of 3: 66.67 and 33.33.
  std::vector<User> deleted = WithSexes("MFM");
  deleted[0].flags = 0x02;  // UserDeleted: counted like any other
  deleted[1].flags = 0xFF;
  deleted[1].name = "";
  // Each percentage is rounded by itself, so the two need not add up to 100: 1 of 32 is 3.125 and
  // 31 of 32 is 96.875, shown as 3.13 and 96.88. Everyone who is not 'M' counts as female, so the
  // two counts do add up to the total: the seven sexes of the upper-case case give 1 and 6. An
  // empty file gives zeros and no failure, unlike in the browser.
  const std::vector<Case> cases = {
      {"1 of 3", WithSexes("MFF"), 3, 1, 2, "33.33", "66.67"},
      {"2 of 3", WithSexes("FMM"), 3, 2, 1, "66.67", "33.33"},
      {"1 of 32 rounds half up", WithSexes("M" + Repeat('F', 31)), 32, 1, 31, "3.13", "96.88"},
      {"5 of 32", WithSexes(Repeat('M', 5) + Repeat('F', 27)), 32, 5, 27, "15.63", "84.38"},
      {"1 of 800, 0.125 after 12 digits", WithSexes("M" + Repeat('F', 799)), 800, 1, 799, "0.13",
       "99.88"},
      {"1 of 6", WithSexes("FFMFFF"), 6, 1, 5, "16.67", "83.33"},
      {"1 of 7", WithSexes("FFFFFFM"), 7, 1, 6, "14.29", "85.71"},
      {"1 of 8", WithSexes("MFFFFFFF"), 8, 1, 7, "12.50", "87.50"},
      {"all male", WithSexes("MMMM"), 4, 4, 0, "100.00", "0.00"},
      {"all female", WithSexes("FF"), 2, 0, 2, "0.00", "100.00"},
      {"no records", {}, 0, 0, 0, "0.00", "0.00"},
      {"only an upper-case M is male",
       WithSexes(std::string("mF \0M", 5) + "\xFF"
                                            "X"),
       7, 1, 6, "14.29", "85.71"},
      {"deleted and empty records counted", deleted, 3, 2, 1, "66.67", "33.33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = UsersFile(c.users);
    WriteFile(dir / "users.dat", file);
    auto r = Userview(dir, "A|Q");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.snapshots.size(), 2u);
    EXPECT_EQ(r.snapshots[0].Screen(),
              Summary(c.total, c.male, c.female, c.male_pct, c.female_pct));
    // Q ends the summary's wait, and the menu is drawn again before the program quits, so the exit
    // snapshot shows the menu.
    EXPECT_EQ(r.snapshots[1].Screen(), kMenu);
    EXPECT_EQ(ReadFile(dir / "users.dat"), file);
  }
}

TEST(UserviewSummary, EachPartOfTheSummaryIsInItsColour) {
  TempDir dir;
  WriteFile(dir / "users.dat", UsersFile(WithSexes("MFF")));
  auto r = Userview(dir, "A|Q");
  ASSERT_EQ(r.snapshots.size(), 2u);
  const Snapshot& s = r.snapshots[0];
  // The cells sit at the edges of each coloured stretch. On row 12 the label ends at column 23,
  // the count and the blank after it take 24 and 25, the percentage 26 to 30, and the text from
  // "%" on 31 to 46.
  struct Cell {
    int column, row, attr;
  };
  // "     Total Male Users :1 33.33% of total users"
  for (const Cell& c : std::vector<Cell>{{10, 10, 0x0E},
                                         {1, 11, 0x0B},
                                         {23, 11, 0x0B},
                                         {24, 11, 0x0F},
                                         {6, 12, 0x0B},
                                         {23, 12, 0x0B},
                                         {24, 12, 0x0F},
                                         {25, 12, 0x0F},
                                         {26, 12, 0x0E},
                                         {30, 12, 0x0E},
                                         {31, 12, 0x0A},
                                         {46, 12, 0x0A},
                                         {24, 13, 0x0F},
                                         {26, 13, 0x0E},
                                         {31, 13, 0x0A},
                                         {1, 14, 0x0C},
                                         {28, 14, 0x0C}}) {
    EXPECT_EQ(s.Attr(c.column, c.row), c.attr) << c.column << "," << c.row;
  }
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_EQ(s.cursor_row, 15);
}

TEST(UserviewSummary, TheKeyThatEndsTheWaitIsTheMenuChoice) {
  TempDir dir;
  const std::vector<User> users = WithSexes("MF");
  WriteFile(dir / "USERS.DAT", UsersFile(users));  // any case of the name
  {
    // One q is enough: it ends the summary's wait and is then taken as the menu choice. If the
    // wait swallowed it, the menu would wait too and there would be a third snapshot.
    auto r = Userview(dir, "A|q");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.snapshots.size(), 2u);  // the summary's wait, then exit
  }
  {
    // The b goes straight to the browser with no menu wait between. The first Q then leaves the
    // browser for the menu and the second quits.
    auto r = Userview(dir, "A|b|Q|Q");
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.snapshots.size(), 4u);
    EXPECT_EQ(r.snapshots[1].Screen(), Browser(1, 2, users[0]));
    EXPECT_EQ(r.snapshots[2].Screen(), kMenu);
  }
  {
    auto r = Userview(dir, "A|C|Q");  // C: the menu is shown and waits
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.snapshots.size(), 3u);
    EXPECT_EQ(r.snapshots[1].Screen(), kMenu);
  }
  {
    auto r = Userview(dir, "A|A|Q");  // A again: the summary again
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.snapshots.size(), 3u);
    EXPECT_EQ(r.snapshots[1].Screen(), r.snapshots[0].Screen());
  }
}

// ---------------------------------------------------------------- browser

TEST(UserviewBrowser, LabelsNamesAndMarksForEachFlagByte) {
  // The bytes cover no flag, each bit alone, all bits, the complementary pair 0xA5 and 0x5A, and
  // the two outermost bits together, so a mark tied to the wrong bit shows up.
  const std::vector<std::uint8_t> flag_bytes = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                                                0x40, 0x80, 0xFF, 0xA5, 0x5A, 0x81};
  std::vector<User> users;
  for (std::size_t i = 0; i < flag_bytes.size(); ++i) {
    users.push_back({.name = "User " + std::to_string(i),
                     .real = "Real " + std::to_string(i * 11),
                     .sex = i % 2 ? 'M' : 'F',
                     .flags = flag_bytes[i]});
  }
  TempDir dir;
  const std::string file = UsersFile(users);
  WriteFile(dir / "users.dat", file);
  std::string keys = "B";
  // B shows the first record, so 12 steps reach the last of the 13. With the two closing Qs that
  // makes 14 bars and 15 snapshots: one for each user, the menu and the exit.
  for (std::size_t i = 1; i < users.size(); ++i) keys += "|]";
  auto r = Userview(dir, keys + "|Q|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.snapshots.size(), users.size() + 2);
  const int total = static_cast<int>(users.size());
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE(i);
    const Snapshot& s = r.snapshots[i];
    EXPECT_EQ(s.Screen(), Browser(static_cast<int>(i) + 1, total, users[i]));
    for (int bit = 0; bit < 8; ++bit) {
      const bool set = (flag_bytes[i] >> bit) & 1;
      EXPECT_EQ(s.Text(kMarkColumn[bit], kMarkRow[bit], 1), set ? "X" : " ") << bit;
      // The colour depends on the flag here: 0x0A for a set mark, 0x0F for a blank one. The
      // bracket to its left stays 0x0F either way. The editor differs, giving all marks one
      // colour.
      EXPECT_EQ(s.Attr(kMarkColumn[bit], kMarkRow[bit]), set ? 0x0A : 0x0F) << bit;
      EXPECT_EQ(s.Attr(kMarkColumn[bit] - 1, kMarkRow[bit]), 0x0F) << bit;
    }
    EXPECT_EQ(s.Attr(1, 10), 0x0B);
    EXPECT_EQ(s.Attr(1, 11), 0x0E);
    EXPECT_EQ(s.Attr(12, 12), 0x0E);
    EXPECT_EQ(s.Attr(1, 13), 0x0E);
    EXPECT_EQ(s.Attr(4, 18), 0x0A);
    EXPECT_EQ(s.cursor_column, 1);
    EXPECT_EQ(s.cursor_row, 19);
  }
  EXPECT_EQ(r.snapshots[users.size()].Screen(), kMenu);
  EXPECT_EQ(ReadFile(dir / "users.dat"), file);
}

TEST(UserviewBrowser, BracketsClampAtBothEnds) {
  struct Case {
    std::size_t records;
    std::string keys;
    // One label for each group of keys, not for each key, since the program waits only when a
    // group is used up.
    std::vector<int> labels;
  };
  // In the last case "+]" moves two records, from 1 to 3, because "+" finds "]" waiting. The lone
  // "+" leaves 3, "-[" goes back to 1, "]]" moves to 3 again and the lone "-" leaves it there.
  const std::vector<Case> cases = {
      {3, "B|[|]|]|]|[|[|[", {1, 1, 2, 3, 3, 2, 1, 1}},
      {1, "B|[|]|]|[", {1, 1, 1, 1, 1}},
      // "+" and "-" act only when another key is waiting; alone they are dropped.
      {5, "B|+]|+|-[|]]|-", {1, 3, 3, 1, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::vector<User> users;
    // A different name for each record lets the screen prove which record was read, not just which
    // label was printed.
    for (std::size_t i = 0; i < c.records; ++i)
      users.push_back({.name = "N" + std::to_string(i), .flags = 0});
    TempDir dir;
    const std::string file = UsersFile(users);
    WriteFile(dir / "users.dat", file);
    auto r = Userview(dir, c.keys + "|Q|Q");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.snapshots.size(), c.labels.size() + 2);
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      const int label = c.labels[i];
      EXPECT_EQ(r.snapshots[i].Screen(), Browser(label, static_cast<int>(c.records),
                                                 users[static_cast<std::size_t>(label - 1)]))
          << "snapshot " << i;
    }
    EXPECT_EQ(ReadFile(dir / "users.dat"), file);
  }
}

TEST(UserviewBrowser, UserNameLengthAbove36ReadsOnIntoTheFollowingBytes) {
  // RealName's length byte 33 is the glyph "!".
  User u{.name = Repeat('N', 36), .real = "Realname" + Repeat('r', 25), .flags = 0, .name_len = 40};
  TempDir dir;
  const std::string file = UsersFile({u, User{}});
  WriteFile(dir / "users.dat", file);
  auto r = Userview(dir, "B|Q|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.snapshots.size(), 3u);
  // 36 name characters, RealName's length byte, then "Rea".
  EXPECT_EQ(r.snapshots[0].Row(11), "User Name :" + Repeat('N', 36) + "!Rea");
  EXPECT_EQ(r.snapshots[0].Row(12), "Real Name :" + u.real);
  EXPECT_EQ(ReadFile(dir / "users.dat"), file);

  // The largest length byte: 255 characters, all from inside the record
  // (here all printable: the name, RealName's length byte and RealName).
  u.name_len = 255;
  // The 220 characters run from byte 38 to byte 257, across the sex byte at 241, which Bytes
  // writes afterwards. Setting that to 'r' as well keeps the run unbroken.
  u.real = Repeat('r', 220);
  u.sex = 'r';
  const std::string longest = UsersFile({u});
  WriteFile(dir / "users.dat", longest);
  r = Userview(dir, "B|Q|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.snapshots.size(), 3u);
  const std::string shown = longest.substr(1, 255);
  // The label takes 11 of the 80 columns, which leaves 69 for the name. The rest wraps over the
  // next rows: 69 + 80 + 80 + 26 = 255.
  EXPECT_EQ(r.snapshots[0].Text(1, 11, 80), "User Name :" + shown.substr(0, 69));
  EXPECT_EQ(r.snapshots[0].Text(1, 12, 80), shown.substr(69, 80));
  EXPECT_EQ(r.snapshots[0].Text(1, 13, 80), shown.substr(149, 80));
  EXPECT_EQ(r.snapshots[0].Text(1, 14, 26), shown.substr(229, 26));
  EXPECT_EQ(ReadFile(dir / "users.dat"), longest);
}

// ---------------------------------------------------------------- editor

TEST(UserviewEditor, EachKeyTogglesItsFlagAndYSavesThatByteOnly) {
  struct Case {
    std::string key;
    std::uint8_t bit;
  };
  // The letters follow FlagLines: A to D are the left column, the even bits, and E to H the right
  // column, the odd ones. An extended key arrives as a 0 followed by a second code that is read as
  // a letter: H for the up arrow, G for Home, and A to D for F7 to F10.
  const std::vector<Case> cases = {
      {"A", 0x01},
      {"B", 0x04},
      {"C", 0x10},
      {"D", 0x40},
      {"E", 0x02},
      {"F", 0x08},
      {"G", 0x20},
      {"H", 0x80},
      {"a", 0x01},
      {"f", 0x08},
      {"h", 0x80},
      // Extended keys act through their second code.
      {"{up}", 0x80},
      {"{home}", 0x20},
      {"{f7}", 0x01},
      {"{f8}", 0x04},
      {"{f9}", 0x10},
      {"{f10}", 0x40},
  };
  // From 0x00 the key has to set its bit, from 0xFF to clear it, and 0x5A mixes both: B turns 0x5A
  // into 0x5E, while F, whose bit 0x08 is set, turns it into 0x52.
  for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key + " from " + std::to_string(start));
      // The neighbours hold flags of their own, so a save that landed in the wrong record would
      // change the file visibly.
      const std::vector<User> users = {
          {.name = "First", .flags = 0x33},
          {.name = "Second", .real = "Her Name", .sex = 'F', .flags = start},
          {.name = "Third", .flags = 0xCC}};
      TempDir dir;
      const std::string file = UsersFile(users);
      WriteFile(dir / "users.dat", file);
      // The snapshots are, in order: the first record, the second record, the editor, the toggled
      // mark, the save question, the browser again, the menu and the exit.
      auto r = Userview(dir, "B|]|e|" + c.key + "|Q|Y|Q|Q");
      EXPECT_EQ(r.exit_code, 0) << r.err;
      const auto toggled = static_cast<std::uint8_t>(start ^ c.bit);
      ASSERT_EQ(r.snapshots.size(), 8u);
      const std::vector<std::string> screens = Screens(r);
      EXPECT_EQ(screens[1], Browser(2, 3, users[1]));
      EXPECT_EQ(screens[2], Editor(2, 3, users[1], start));
      EXPECT_EQ(screens[3], Editor(2, 3, users[1], toggled));
      EXPECT_EQ(screens[4], Editor(2, 3, users[1], toggled, true));
      EXPECT_EQ(screens[5], Browser(2, 3, users[1], toggled));  // read back from the file
      EXPECT_EQ(screens[6], kMenu);
      // The whole file: only byte 694 * 1 + 457 differs.
      std::string expected = file;
      expected[kRecordSize + kFlagsAt] = static_cast<char>(toggled);
      EXPECT_EQ(ReadFile(dir / "users.dat"), expected);
    }
  }
}

// While the editor is open, the host (another process) sets a bit of the
// same flag byte and rewrites the record's other bytes: after the save both
// the host's changes and the sysop's toggle are in the file.
TEST(UserviewEditor, SaveKeepsWhatTheHostChangedWhileTheEditorWasOpen) {
  const std::vector<User> users = {
      {.name = "First"}, {.name = "Second", .flags = 0x10}, {.name = "Third"}};
  const std::string file = UsersFile(users);
  std::string host = file;
  for (std::size_t i = kRecordSize; i < 2 * kRecordSize; ++i) host[i] = 'h';
  // The program has read 0x10 and would hold 0x11 after the toggle. Writing that value back would
  // lose the host's 0x02, so the file tells a replaced byte from a flipped bit.
  host[kRecordSize + kFlagsAt] = static_cast<char>(0x10 | 0x02);  // the host deletes the user
  TempDir dir;
  WriteFile(dir / "users.dat", file);
  const std::string path = dir / "users.dat";
  // Snapshot 3 is the editor's first wait, before the A is taken.
  cfgviewtest::PausedRun r =
      cfgviewtest::RunPausing(USERVIEW, dir.path(), "B|]|e|A|Q|Y|Q|Q", 3, [&] {
        // The child reports through its exit code, because a failed test assertion in it would not
        // reach the parent. It leaves with _exit so that it does not run the test program's own
        // exit handling. The parent waits for it, so the host's write is complete before the
        // program goes on.
        pid_t pid = ::fork();
        if (pid == 0) {
          int fd = ::open(path.c_str(), O_WRONLY);
          bool ok = fd >= 0 && ::pwrite(fd, host.data() + kRecordSize, kRecordSize, kRecordSize) ==
                                   static_cast<ssize_t>(kRecordSize);
          ::_exit(ok ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_EQ(status, 0);
      });
  // RunPausing gives a reason in `skipped` when the run could not be paused; without the pause
  // there is nothing to check.
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string expected = host;
  expected[kRecordSize + kFlagsAt] = static_cast<char>(0x10 | 0x02 | 0x01);
  EXPECT_EQ(ReadFile(dir / "users.dat"), expected);
}

TEST(UserviewEditor, ColoursOfLettersPromptsAndRedrawnMarks) {
  TempDir dir;
  WriteFile(dir / "users.dat", UsersFile({{.flags = 0x01}}));
  // The first E opens the editor and the second toggles "User deleted", bit 1. That turns 0x01
  // into 0x03, hence the X in both columns of row 14. N then drops the change.
  auto r = Userview(dir, "B|E|E|Q|N|Q|Q");
  ASSERT_EQ(r.snapshots.size(), 7u);
  const Snapshot& after_toggle = r.snapshots[2];
  for (int row = 14; row <= 17; ++row) {
    EXPECT_EQ(after_toggle.Attr(1, row), 0x09);
    EXPECT_EQ(after_toggle.Attr(2, row), 0x09);
    EXPECT_EQ(after_toggle.Attr(33, row), 0x09);
    EXPECT_EQ(after_toggle.Attr(34, row), 0x09);
  }
  // Every mark is redrawn in the editor's colour, set or not.
  for (int bit = 0; bit < 8; ++bit)
    EXPECT_EQ(after_toggle.Attr(kMarkColumn[bit], kMarkRow[bit]), 0x0E) << bit;
  EXPECT_EQ(after_toggle.Text(5, 14, 1), "X");
  EXPECT_EQ(after_toggle.Text(37, 14, 1), "X");
  EXPECT_EQ(after_toggle.Attr(4, 19), 0x0E);
  EXPECT_EQ(r.snapshots[3].Attr(10, 20), 0x0E);
  EXPECT_EQ(r.snapshots[3].cursor_row, 21);
}

TEST(UserviewEditor, TogglingTwiceShowsXThenBlankAndSavesTheRecordUnchanged) {
  TempDir dir;
  const std::vector<User> users = {{.flags = 0x00}, {.flags = 0x10}};
  const std::string file = UsersFile(users);
  WriteFile(dir / "users.dat", file);
  // The first user's bit 4 goes on and off again, the second user's off and on again. Both saves
  // are answered with yes, so the unchanged file comes from the two toggles cancelling out, not
  // from a save that was refused.
  auto r = Userview(dir, "B|E|C|c|Q|Y|]|E|C|C|Q|y|Q|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.snapshots.size(), 14u);
  EXPECT_EQ(r.snapshots[2].Text(5, 16, 1), "X");
  EXPECT_EQ(r.snapshots[3].Text(5, 16, 1), " ");
  EXPECT_EQ(r.snapshots[8].Text(5, 16, 1), " ");
  EXPECT_EQ(r.snapshots[9].Text(5, 16, 1), "X");
  EXPECT_EQ(ReadFile(dir / "users.dat"), file);
}

TEST(UserviewEditor, PageDownEndsEditingAndKeysTypedAheadAct) {
  // A toggles bit 0 (the 0 of Page-Down is waiting), the 0 ends the next wait
  // with no action, and its second code Q ends the editing.
  TempDir dir;
  const std::vector<User> users = {{.flags = 0x00}};
  const std::string file = UsersFile(users);
  WriteFile(dir / "users.dat", file);
  auto r = Userview(dir, "B|E|A{pgdn}|Y|Q|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Only six snapshots: the editor never waits between A and the save question, because the whole
  // group was typed ahead.
  ASSERT_EQ(r.snapshots.size(), 6u);
  EXPECT_EQ(r.snapshots[2].Screen(), Editor(1, 1, users[0], 0x01, true));
  std::string expected = file;
  expected[kFlagsAt] = 0x01;
  EXPECT_EQ(ReadFile(dir / "users.dat"), expected);
}

TEST(UserviewEditor, OnlyYAtTheSaveQuestionWrites) {
  struct Case {
    std::string answer;  // key groups after the save question
    bool written;
    bool browser_shown;  // the browser waits again before the menu
  };
  // Case makes no difference to the answer. A key whose code is no higher than N's, such as Enter,
  // Escape, a blank, a digit or M, means no; Y means yes; the other keys above N leave the
  // question open. In "z|X|Q|n" the question therefore waits three more times before the n ends
  // it.
  const std::vector<Case> cases = {
      {"N", false, true},
      {"n", false, true},
      {"\\r", false, true},
      {"\\e", false, true},
      {" ", false, true},
      {"5", false, true},
      {"M", false, true},
      {"a", false, true},
      {"y", true, true},
      {"Y", true, true},
      // Keys above N are ignored: the question waits on.
      {"O|Y", true, true},
      {"z|X|Q|n", false, true},
      // O ends the wait because Y is already waiting; Y then reaches the
      // browser, which does not take it.
      {"OY", false, true},
      // An extended key means no; its second code goes to the browser: H is
      // ignored there, Page-Down's Q leaves the browser.
      {"{up}", false, true},
      {"{pgdn}", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::vector<User> users = {{.flags = 0x00}, {.name = "Two", .flags = 0x00}};
    TempDir dir;
    const std::string file = UsersFile(users);
    WriteFile(dir / "users.dat", file);
    auto r = Userview(dir, "B|]|E|D|Q|" + c.answer + "|Q|Q");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string expected = file;
    // D toggles bit 6, so a written record goes from 0x00 to 0x40.
    if (c.written) expected[kRecordSize + kFlagsAt] = 0x40;
    EXPECT_EQ(ReadFile(dir / "users.dat"), expected);
    // The first screen after the question that is the browser's own.
    const std::string stored = Browser(2, 2, users[1], c.written ? 0x40 : 0x00);
    bool shown = false;
    // The question is at snapshot 4, and later ones may still show it. Row 19 holds the editor's
    // prompt as long as the editor's screen is up, and row 10 starts with "User Stats" only in the
    // browser, so the two tests together pass over both the question and the menu.
    for (std::size_t i = 4; i < r.snapshots.size(); ++i) {
      if (r.snapshots[i].Row(19).empty() && r.snapshots[i].Row(10).starts_with("User Stats")) {
        // The browser shows what is in the file, so after a no the toggled mark is gone again.
        EXPECT_EQ(r.snapshots[i].Screen(), stored);
        shown = true;
        break;
      }
    }
    EXPECT_EQ(shown, c.browser_shown);
    ASSERT_GE(r.snapshots.size(), 2u);
    // The last snapshot is the exit and the one before it the menu's wait. Counting from the end
    // works for every answer, although the number of waits differs.
    EXPECT_EQ(r.snapshots[r.snapshots.size() - 2].Screen(), kMenu);
  }
}

// ---------------------------------------------------------------- failures

struct Failure {
  const char* name;
  std::string file;  // "" with `missing`
  bool missing = false;
  bool read_only = false;
  std::string keys;
  int code;
  // The operation that failed. It appears both in the message on the screen and in the line on
  // standard error.
  const char* place;
};

TEST(UserviewFailures, EachFailureEndsTheRunAndLeavesTheFileAsItWas) {
  const std::string two = UsersFile(WithSexes("MF"));
  // Two whole records and 100 bytes fail with 100 and not with a count of 2, and so does a file of
  // 693 bytes, one short of a record. The read-only file is refused at the open even for the
  // summary, which changes nothing. In the last case the summary of the empty file succeeds and
  // the run ends only when the browser opens.
  const std::vector<Failure> cases = {
      {"missing, summary", "", true, false, "A", 2, "open"},
      {"missing, browser", "", true, false, "B", 2, "open"},
      {"read-only, summary", two, false, true, "A", 5, "open"},
      {"read-only, browser", two, false, true, "B", 5, "open"},
      {"partial trailing record, summary", two + Repeat('M', 100), false, false, "A", 100, "read"},
      {"partial trailing record, browser", two + Repeat('M', 100), false, false, "B", 100, "read"},
      {"only a partial record", Repeat('M', 693), false, false, "A", 100, "read"},
      {"empty file, browser", "", false, false, "B", 100, "read"},
      {"empty file after a summary", "", false, false, "A|B", 100, "read"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.missing) WriteFile(dir / "users.dat", c.file);
    if (c.read_only) {
      ASSERT_EQ(::chmod((dir / "users.dat").c_str(), 0444), 0);
    }
    // Taken before the run, so that for a missing file the comparison also proves that none was
    // created.
    const auto before = DirectoryContents(dir.path());
    // The closing Qs are not needed when the run fails as expected; they end it if it does not, so
    // that the exit code check reports the failure.
    auto r = Userview(dir, c.keys + "|Q|Q");
    EXPECT_EQ(r.exit_code, c.code);
    const std::string message =
        "Runtime error " + std::to_string(c.code) + " at " + c.place + " users.dat.";
    const std::string words = c.code == 2   ? "file not found"
                              : c.code == 5 ? "access denied"
                                            : "disk read error";
    EXPECT_EQ(r.err, testsupport::WithDir("userview: cannot " + std::string(c.place) +
                                              " DIR/users.dat: " + words + " (DOS error " +
                                              std::to_string(c.code) + ")\n",
                                          dir));
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_NE(r.last().Screen().find(message), std::string::npos) << r.last().Screen();
    EXPECT_EQ(DirectoryContents(dir.path()), before);
    if (c.read_only) {
      // The permissions are checked apart from the contents: the program must not have made the
      // file writable to get past the refusal.
      struct stat st;
      ASSERT_EQ(::stat((dir / "users.dat").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0444u);
    }
  }
}

// A write that the system refuses (here: past the file-size limit, which
// fails as a full disk would) ends the run with 101 and changes nothing.
TEST(UserviewFailures, FailedSaveIsDiskWriteError) {
  TempDir dir;
  const std::string file = UsersFile(WithSexes("MFM"));
  WriteFile(dir / "users.dat", file);
  const std::string err_path = dir / "stderr";
  // 2 * 694 + 457 = 1845. A limit of 1845 bytes allows writes up to offset 1844, so the flag byte
  // is the first one refused. Reading is not limited, so the browser still gets all three records.
  const rlim_t limit = 2 * kRecordSize + kFlagsAt;  // the flag byte of record 2
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The program is started by hand here because the limit and the ignored signal have to be set in
  // the child before it starts. Both survive execve, so USERVIEW runs under them.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
    struct rlimit rl = {limit, limit};
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0 || ::chdir(dir.path().c_str()) != 0)
      ::_exit(126);
    ::dup2(err, 2);
    // The two steps with "]" reach the third record, whose flag byte lies at the limit. The save
    // fails at Y, so the last two Qs are left over.
    std::string keys = "SYSOPKIT_KEYS=B|]|]|E|A|Q|Y|Q|Q";
    std::string console = "SYSOPKIT_CONSOLE=headless";
    char* argv[] = {const_cast<char*>(USERVIEW), nullptr};
    // This is the program's whole environment; nothing is taken over from the test's own. The
    // strings must stay alive until execve, which takes the pointers into them.
    char* envp[] = {keys.data(), console.data(), nullptr};
    ::execve(USERVIEW, argv, envp);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The setup failures exit with 126 and 127, so they cannot be mistaken for the write error.
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(ReadFile(err_path),
            testsupport::WithDir(
                "userview: cannot write DIR/users.dat: disk write error (DOS error 101)\n", dir));
  EXPECT_EQ(ReadFile(dir / "users.dat"), file);
}

}  // namespace
