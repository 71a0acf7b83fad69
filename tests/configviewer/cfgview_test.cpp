// CFGVIEW end to end: the menu, the information and paths screens with
// their colours, the rename and menu-path flows, the line editor's keys, the
// save (byte for byte, tail kept, nothing written unless confirmed) and every
// failure leaving the disk as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/configviewer/paused_run.h"
#include "tests/support/lockholder.h"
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

constexpr std::size_t kRecordSize = 8612;
constexpr std::size_t kMenuPath = 242;
constexpr std::size_t kBbsName = 1004;

// Offsets of the thirteen paths in their listed order.
constexpr std::array<std::size_t, 13> kPaths = {2,   82,  162, 242, 322, 402, 482,
                                                562, 642, 722, 763, 804, 884};

// One Config.tg record. Every byte the fields do not cover holds a pattern,
// so a reader that strays into it, or a writer that clears it, shows.
struct Board {
  int minor = 0, major = 3;
  std::array<std::string, 13> paths = {
      "C:\\TG\\DATA\\",
      "C:\\TG\\TEXT\\",
      "C:\\TG\\LANG\\",
      "C:\\TG\\MENUS\\",
      "C:\\TG\\LOGS\\",
      "C:\\TG\\MSGS\\",
      "C:\\TG\\SEMA\\",
      "C:\\TG\\ATTACH\\",
      "D:\\SWAP\\",
      "C:\\TG\\ARCHIVERS\\ZIP\\RAR\\ARJ\\LHA\\UC2\\",  // 40 characters: fills the narrow field
      "C:\\TG\\PROTOCOLS\\ZMODEM\\HSLINK\\YMODEM\\",   // 38 characters
      "C:\\TG\\FILES\\",
      "C:\\TG\\SCRIPTS\\"};
  std::string name = "The Sample Board";
  std::string phone = "+1-555-0100";
  std::string location = "Springfield, USA";
  std::string sysop = "Night Owl";
  std::vector<std::pair<std::size_t, std::uint8_t>> lengths;  // length bytes set afterwards

  std::string Bytes() const {
    std::string r(kRecordSize, '\0');
    for (std::size_t i = 0; i < kRecordSize; ++i) r[i] = static_cast<char>('a' + i % 26);
    const auto text = [&](std::size_t at, const std::string& s) {
      r[at] = static_cast<char>(s.size());
      r.replace(at + 1, s.size(), s);
    };
    r[0] = static_cast<char>(minor);
    r[1] = static_cast<char>(major);
    for (std::size_t i = 0; i < paths.size(); ++i) text(kPaths[i], paths[i]);
    text(kBbsName, name);
    text(1085, phone);
    text(1106, location);
    text(1157, sysop);
    for (const auto& [at, len] : lengths) r[at] = static_cast<char>(len);
    return r;
  }
};

// `text` as typed keys: the script's own characters escaped.
std::string Typed(const std::string& text) {
  std::string keys;
  for (char c : text) {
    if (c == '\\' || c == '|' || c == '{' || c == '}') keys += '\\';
    keys += c;
  }
  return keys;
}

RunResult Cfgview(const TempDir& dir, const std::string& keys) {
  RunOptions o;
  o.cwd = dir.path();
  o.keys = keys;
  return RunProgram(CFGVIEW, o);
}

// Writes `bytes` at the start of the existing file at `path` in place, as
// the host does: another process, opening the file by name.
void HostWrites(const std::string& path, const std::string& bytes) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_WRONLY);
    bool ok = fd >= 0 &&
              ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(status, 0);
}

// The record as written by a field edit: length byte and characters, the
// field's later bytes untouched.
std::string WithText(std::string record, std::size_t at, const std::string& text) {
  record[at] = static_cast<char>(text.size());
  record.replace(at + 1, text.size(), text);
  return record;
}

// `record` with the field of `width` bytes at `at` taken whole from `from`:
// what a save writes of a field set in memory.
std::string WithField(std::string record, const std::string& from, std::size_t at,
                      std::size_t width) {
  record.replace(at, width, from.substr(at, width));
  return record;
}

constexpr std::size_t kBbsNameWidth = 81;
constexpr std::size_t kMenuPathWidth = 80;

std::string Menu() {
  return "\n\n\n\n\n\n\n\n\n"
         "         Config.tg Demo\n"
         "    ** Menu **\n"
         " A.  Show BBS Info\n"
         " B.  Show Paths\n"
         " C.  Write the new data (save changed data)\n"
         " Q.  Quit\n"
         "\n"
         "Press A-C or Q please";
}

// Every cell of `row` from `column` for `length` cells has attribute `attr`.
void ExpectAttr(const Snapshot& s, int column, int row, int length, int attr,
                const std::string& what) {
  for (int c = column; c < column + length; ++c)
    EXPECT_EQ(s.Attr(c, row), attr) << what << " at column " << c << ", row " << row;
}

TEST(CfgviewInfo, ShowsVersionBoardAndSysopInTheirColoursThenTheRenamePrompt) {
  TempDir dir;
  WriteFile(dir / "Config.tg", Board{}.Bytes());
  RunResult r = Cfgview(dir, "A|\\r|Q");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 2u);
  const Snapshot& s = r.snapshots[0];  // waiting for the new name
  EXPECT_EQ(s.Screen(),
            "\n\n\n\n\n\n\n\n\n"
            "         Telegard version : v3.00\n"
            "\n"
            "           BBS Name :The Sample Board\n"
            "   BBS Phone Number :+1-555-0100\n"
            "       BBS Location :Springfield, USA\n"
            " Sysop's Name/Alias :Night Owl\n"
            "\n"
            "        Let's rename your BBS\n"
            "\n"
            "Enter your new BBS Name below (or enter for current name)\n"
            "Max of 80 characters only!\n"
            ":");
  EXPECT_EQ(s.cursor_column, 2);
  EXPECT_EQ(s.cursor_row, 21);
  ExpectAttr(s, 10, 10, 20, 0x0A, "version label");
  ExpectAttr(s, 30, 10, 4, 0x0B, "version");
  for (int row = 12; row <= 15; ++row) {
    ExpectAttr(s, 1, row, 21, 0x0F, "label");
    ExpectAttr(s, 22, row, 9, 0x0E, "field");
  }
  ExpectAttr(s, 1, 17, 29, 0x0C, "rename title");
  ExpectAttr(s, 1, 19, 57, 0x0D, "prompt");
  ExpectAttr(s, 1, 20, 26, 0x0D, "prompt");
  ExpectAttr(s, 1, 21, 1, 0x09, "colon");

  const Snapshot& after = r.snapshots[1];  // Enter: the current name kept
  EXPECT_EQ(after.Row(22), "Current BBS Name :The Sample Board");
  EXPECT_EQ(after.Row(23), "Press any key to continue...");
  ExpectAttr(after, 1, 22, 34, 0x0B, "current name");
  ExpectAttr(after, 1, 23, 28, 0x0B, "press any key");
}

TEST(CfgviewInfo, MinorVersionShowsWithTwoDigits) {
  const struct {
    int major, minor;
    const char* shown;
  } cases[] = {{3, 0, "v3.00"}, {3, 7, "v3.07"}, {3, 12, "v3.12"}, {10, 255, "v10.255"}};
  for (const auto& c : cases) {
    TempDir dir;
    Board b;
    b.major = c.major;
    b.minor = c.minor;
    WriteFile(dir / "Config.tg", b.Bytes());
    RunResult r = Cfgview(dir, "A|\\r|Q");
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_EQ(r.snapshots[0].Row(10), std::string("         Telegard version : ") + c.shown)
        << c.shown;
  }
}

TEST(CfgviewInfo, LengthBytesAboveCapacityShowThatManyCharactersOfTheRecord) {
  // A text is its length byte and that many bytes, even past its field:
  // the phone number with length 30 runs into the location's bytes.
  TempDir dir;
  Board b;
  b.phone = "+1-555-0100";
  b.lengths = {{1085, 30}};
  const std::string bytes = b.Bytes();
  WriteFile(dir / "Config.tg", bytes);
  RunResult r = Cfgview(dir, "A|\\r|Q");
  ASSERT_FALSE(r.snapshots.empty());
  EXPECT_EQ(r.snapshots[0].Row(13), "   BBS Phone Number :" + bytes.substr(1086, 30));
}

TEST(CfgviewPaths, ListsThirteenPathsIncludingTheNarrowOnesThenTheMenuPathPrompt) {
  TempDir dir;
  Board b;
  b.paths[12] = "";  // an empty path is a lone colon
  WriteFile(dir / "Config.tg", b.Bytes());
  RunResult r = Cfgview(dir, "B|\\r|Q");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 2u);
  const Snapshot& s = r.snapshots[0];
  EXPECT_EQ(s.Screen(),
            "         Telegard Current Paths\n"
            "Paths are listed in this order:\n"
            "Data, Text, Language, Menu, Logs, Msg, semaphore, attaches\n"
            "swap path, archiver, protocol, File, and script path.\n"
            "\n"
            ":C:\\TG\\DATA\\\n"
            ":C:\\TG\\TEXT\\\n"
            ":C:\\TG\\LANG\\\n"
            ":C:\\TG\\MENUS\\\n"
            ":C:\\TG\\LOGS\\\n"
            ":C:\\TG\\MSGS\\\n"
            ":C:\\TG\\SEMA\\\n"
            ":C:\\TG\\ATTACH\\\n"
            ":D:\\SWAP\\\n"
            ":C:\\TG\\ARCHIVERS\\ZIP\\RAR\\ARJ\\LHA\\UC2\\\n"
            ":C:\\TG\\PROTOCOLS\\ZMODEM\\HSLINK\\YMODEM\\\n"
            ":C:\\TG\\FILES\\\n"
            ":\n"
            "I bet your Script path is empty :)\n"
            "Let's change your path to your menus.\n"
            "\n"
            "Enter your new menu path below (or enter for current name)\n"
            "Max of 79 characters only! Do not forget trailing \\.\n"
            ":");
  ExpectAttr(s, 10, 1, 22, 0x0F, "title");
  for (int row = 2; row <= 4; ++row) ExpectAttr(s, 1, row, 30, 0x0F, "order");
  for (int row = 6; row <= 18; ++row) ExpectAttr(s, 1, row, 1, 0x0E, "path");
  ExpectAttr(s, 1, 19, 34, 0x0D, "script joke");
  ExpectAttr(s, 1, 20, 37, 0x0C, "change title");
  ExpectAttr(s, 1, 22, 58, 0x0D, "prompt");
  ExpectAttr(s, 1, 24, 1, 0x09, "colon");

  const Snapshot& after = r.snapshots[1];
  EXPECT_EQ(after.Row(22), "Current Menus Path below");
  EXPECT_EQ(after.Row(23), ":C:\\TG\\MENUS\\");
  EXPECT_EQ(after.Row(24), "Press any key to continue...");
  ExpectAttr(after, 1, 23, 14, 0x0B, "current path");
}

// True when some screen of the run shows `text` as a whole row.
bool AnyRowShows(const RunResult& r, const std::string& text) {
  for (const Snapshot& s : r.snapshots)
    for (int row = 1; row <= 25; ++row)
      if (s.Row(row) == text) return true;
  return false;
}

// A whole run that edits and saves; the file must hold exactly `expected`.
struct EditCase {
  const char* what;
  std::string keys;
  std::string shown_row;  // a row some screen shows: the edit as typed
  std::string expected;
};

TEST(CfgviewEdit, RenameAndMenuPathReachTheFileCutToTheirCapacity) {
  Board six;
  six.name = "ABCDEF";
  const std::string original = Board{}.Bytes();
  const std::string long_name(100, 'N');
  const std::string long_path(100, 'P');
  const EditCase cases[] = {
      {"Enter keeps the name", "A|\\r|C|Y|Q", "Current BBS Name :The Sample Board", original},
      {"a 100-character name is shown in full and stored as 80", "A|" + long_name + "\\r|C|Y|Q",
       "Current BBS Name :" + long_name.substr(0, 62),
       WithText(original, kBbsName, long_name.substr(0, 80))},
      {"Enter keeps the menu path", "B|\\r|C|Y|Q", ":C:\\TG\\MENUS\\", original},
      {"a 100-character menu path is stored as 79", "B|" + long_path + "\\r|C|Y|Q",
       ":" + long_path.substr(0, 79), WithText(original, kMenuPath, long_path.substr(0, 79))},
      {"no trailing backslash is added", "B|" + Typed("E:\\MENU") + "\\r|C|Y|Q", ":E:\\MENU",
       WithText(original, kMenuPath, "E:\\MENU")},
      {"both edits, the key at the prompt taken as the next choice", "A|Board Two\\r|B|X:\\r|C|Y|Q",
       ":X:", WithText(WithText(original, kBbsName, "Board Two"), kMenuPath, "X:")},
      {"the last of several saves wins", "A|One\\r|C|Y|x|A|Two\\r|C|Y|Q", "Current BBS Name :Two",
       WithText(original, kBbsName, "Two")},
      // Two edits of a field before one save: the field is saved as it is
      // in memory, the second edit's characters over the first's.
      {"two names set, the second shorter", "A|1234567890123456789\\r|A|XY\\r|C|Y|Q",
       "Current BBS Name :XY",
       WithText(WithText(original, kBbsName, "1234567890123456789"), kBbsName, "XY")},
      {"two menu paths set, the second shorter",
       "B|" + Typed("C:\\A\\VERY\\LONG\\MENU\\PATH\\") + "\\r|B|Z:\\r|C|Y|Q", ":Z:",
       WithText(WithText(original, kMenuPath, "C:\\A\\VERY\\LONG\\MENU\\PATH\\"), kMenuPath, "Z:")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "Config.tg", original);
    RunResult r = Cfgview(dir, c.keys);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err;
    EXPECT_TRUE(AnyRowShows(r, c.shown_row))
        << c.what << ": no screen shows \"" << c.shown_row << "\"";
    EXPECT_EQ(ReadFile(dir / "Config.tg"), c.expected) << c.what;
  }

  // A short name over a longer one keeps the old name's later characters.
  TempDir dir;
  WriteFile(dir / "Config.tg", six.Bytes());
  RunResult r = Cfgview(dir, "A|XY\\r|C|Y|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string stored = ReadFile(dir / "Config.tg");
  ASSERT_EQ(stored.size(), kRecordSize);
  EXPECT_EQ(stored.substr(kBbsName, 7), std::string("\x02XYCDEF"));
  EXPECT_EQ(stored, WithText(six.Bytes(), kBbsName, "XY"));
}

TEST(CfgviewEdit, LongNameIsShownInFullOnTheCurrentNameLine) {
  TempDir dir;
  WriteFile(dir / "Config.tg", Board{}.Bytes());
  std::string name;
  for (int i = 0; i < 100; ++i) name += static_cast<char>('0' + i % 10);
  RunResult r = Cfgview(dir, "A|" + name + "\\r|Q");
  ASSERT_GE(r.snapshots.size(), 2u);
  const Snapshot& s = r.snapshots[1];
  // ":" and 100 characters fill the prompt row and 21 columns of the next;
  // the current-name line takes two more rows, and the line end after
  // "Press any key to continue..." on row 25 scrolls the screen up one row.
  EXPECT_EQ(s.Row(20), ":" + name.substr(0, 79));
  EXPECT_EQ(s.Row(21), name.substr(79));
  EXPECT_EQ(s.Row(22), "Current BBS Name :" + name.substr(0, 62));
  EXPECT_EQ(s.Row(23), name.substr(62));
  EXPECT_EQ(s.Row(24), "Press any key to continue...");
  EXPECT_EQ(s.Row(25), "");
}

// The line editor, driven through the rename prompt: what the line holds
// (the "Current BBS Name :" line) and what the prompt row shows.
TEST(CfgviewLineEditor, KeysEditTheLineAsTyped) {
  const std::string l130(130, 'L');
  const struct {
    const char* what;
    std::string keys;
    std::string line;
  } cases[] = {
      {"plain characters", "Hello World", "Hello World"},
      {"Backspace erases one", "abc\\bd", "abd"},
      {"Ctrl-S erases one", "abc\\x13d", "abd"},
      {"Backspace on an empty line does nothing", "\\b\\b\\x13ab", "ab"},
      {"Esc erases the whole line", "abc\\edef", "def"},
      {"Ctrl-A erases the whole line", "abc\\x01x", "x"},
      {"other control characters are ignored", "a\\tb\\nc\\x02\\x1ad", "abcd"},
      {"an extended key's second code is a typed character", "x{f7}{left}{del}", "xAKS"},
      {"upper half of the character set is typed as is", "caf\\x82 \\xb0", "caf\x82 \xb0"},
      {"at most 126 characters", l130, std::string(126, 'L')},
      {"erasing after the limit", l130 + "\\b\\bzz", std::string(124, 'L') + "zz"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "Config.tg", Board{}.Bytes());
    RunResult r = Cfgview(dir, "A|" + c.keys + "\\r|Q");
    ASSERT_GE(r.snapshots.size(), 2u) << c.what;
    const Snapshot& s = r.snapshots[1];
    // The echo, ":" and the line from column 1 of a row on, wrapped at
    // column 80 and blank after its end; then the line as the program took it.
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += s.Text(1, row, 80);
    const std::string echoed = ":" + c.line;
    const std::size_t echo = screen.find(echoed);
    ASSERT_NE(echo, std::string::npos) << c.what;
    EXPECT_EQ(echo % 80, 0u) << c.what;
    const std::size_t next_row = echo + (echoed.size() / 80 + 1) * 80;
    EXPECT_EQ(screen.substr(echo + echoed.size(), next_row - echo - echoed.size()),
              std::string(next_row - echo - echoed.size(), ' '))
        << c.what;
    EXPECT_EQ(screen.substr(next_row, 18 + c.line.size()), "Current BBS Name :" + c.line) << c.what;
  }
}

TEST(CfgviewLineEditor, ErasingBackOverTheWrapClearsThePreviousRow) {
  // 85 characters after the prompt wrap onto row 22; ten erased leave 75,
  // all on row 21, and row 22 empty again.
  TempDir dir;
  WriteFile(dir / "Config.tg", Board{}.Bytes());
  std::string keys = std::string(85, 'w');
  for (int i = 0; i < 10; ++i) keys += "\\b";
  RunResult r = Cfgview(dir, "A|" + keys + "|\\r|Q");
  ASSERT_GE(r.snapshots.size(), 3u);
  const Snapshot& s = r.snapshots[1];  // before Enter
  EXPECT_EQ(s.Row(21), ":" + std::string(75, 'w'));
  EXPECT_EQ(s.Row(22), "");
  EXPECT_EQ(s.cursor_column, 77);
  EXPECT_EQ(s.cursor_row, 21);
  const Snapshot& after = r.snapshots[2];
  EXPECT_EQ(after.Row(22), "Current BBS Name :" + std::string(62, 'w'));
  EXPECT_EQ(after.Row(23), std::string(13, 'w'));
}

TEST(CfgviewSave, YesWithoutEditsRewritesTheRecordUnchanged) {
  // Length bytes above their capacity in fields that are not edited go
  // back as they were; so does the file's name as it is on disk.
  Board b;
  b.lengths = {{2, 200}, {722, 60}, {763, 255}, {884, 255}, {1085, 99}, {1106, 255}, {1157, 255}};
  const std::string bytes = b.Bytes();
  for (const char* answer : {"Y", "y"}) {
    TempDir dir;
    WriteFile(dir / "CONFIG.TG", bytes);
    RunResult r = Cfgview(dir, std::string("C|") + answer + "|Q");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.snapshots.size(), 2u);
    const Snapshot& s = r.snapshots[1];
    EXPECT_EQ(s.Row(10),
              "         If you want to change the data then press Y otherwise hit any key");
    EXPECT_EQ(s.Row(12), "Data has been changed!!!");
    EXPECT_EQ(s.Row(13), "Try to quit and come back in view to verify the changes");
    EXPECT_EQ(s.Row(14), "Press any key to continue...");
    ExpectAttr(s, 10, 10, 10, 0x0C, "question");
    ExpectAttr(s, 1, 12, 24, 0x0F, "changed");
    const auto files = DirectoryContents(dir.path());
    ASSERT_EQ(files.size(), 1u) << answer;
    EXPECT_EQ(files.begin()->first, "CONFIG.TG");
    EXPECT_EQ(files.begin()->second, bytes) << answer;
  }
}

TEST(CfgviewSave, LongerFileKeepsItsTailAndLength) {
  TempDir dir;
  std::string tail;
  for (int i = 0; i < 3000; ++i) tail += static_cast<char>(i * 7);
  const std::string original = Board{}.Bytes() + tail;
  WriteFile(dir / "Config.tg", original);
  RunResult r = Cfgview(dir, "A|Renamed\\r|C|Y|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "Config.tg"), WithText(Board{}.Bytes(), kBbsName, "Renamed") + tail);
}

TEST(CfgviewSave, AnyOtherAnswerWritesNothing) {
  const std::string original = Board{}.Bytes();
  // The result screen is seen unless a second code waiting ends its wait.
  for (const char* answer : {"n", "N", "x", " ", "\\r", "\\e", "{f1}", "{break}"}) {
    TempDir dir;
    WriteFile(dir / "Config.tg", original);
    RunResult r = Cfgview(dir, std::string("A|Renamed\\r|C|") + answer + "|Q");
    const std::string a = answer;
    if (a == "{break}") {
      EXPECT_EQ(r.exit_code, 255);
    } else {
      EXPECT_EQ(r.exit_code, 0) << answer << "\n" << r.err;
      if (a != "{f1}") {
        EXPECT_TRUE(AnyRowShows(r, "Data has NOT been changed!!!")) << answer;
      }
      EXPECT_FALSE(AnyRowShows(r, "Data has been changed!!!")) << answer;
    }
    EXPECT_EQ(DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"Config.tg", original}}))
        << answer;
  }
}

TEST(CfgviewSave, QAtTheSaveQuestionEndsTheProgramWithoutWriting) {
  for (const char* answer : {"Q", "q"}) {
    TempDir dir;
    const std::string original = Board{}.Bytes();
    WriteFile(dir / "Config.tg", original);
    // The key after "Press any key" is not taken: the run ends first.
    RunResult r = Cfgview(dir, std::string("A|Renamed\\r|C|") + answer + "|x");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(r.snapshots.empty());
    const Snapshot& s = r.last();
    EXPECT_EQ(s.kind, "exit");
    EXPECT_EQ(s.Row(12), "Data has NOT been changed!!!");
    EXPECT_EQ(s.Row(13), "Press any key to continue...");
    EXPECT_EQ(s.Row(14), "");
    EXPECT_EQ(s.Row(15), "Bye Bye now!");
    EXPECT_EQ(ReadFile(dir / "Config.tg"), original);
  }
}

TEST(CfgviewMenu, ChoicesAndIgnoredKeys) {
  const struct {
    const char* what;
    std::string keys;
    int row;
    std::string first_wait_row;  // a row of the first screen that waits
  } cases[] = {
      {"A", "A|\\r|Q", 10, "         Telegard version : v3.00"},
      {"a", "a|\\r|Q", 10, "         Telegard version : v3.00"},
      {"b", "b|\\r|Q", 1, "         Telegard Current Paths"},
      {"c", "c|n|Q", 10,
       "         If you want to change the data then press Y otherwise hit any key"},
      {"F7 opens the information", "{f7}|\\r|Q", 10, "         Telegard version : v3.00"},
      {"F8 opens the paths", "{f8}|\\r|Q", 1, "         Telegard Current Paths"},
      {"F9 opens the save question", "{f9}|n|Q", 10,
       "         If you want to change the data then press Y otherwise hit any key"},
      {"other keys are dropped and the menu waits", "xz1\\r{f1}|Q", 17, "Press A-C or Q please"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string original = Board{}.Bytes();
    WriteFile(dir / "Config.tg", original);
    RunResult r = Cfgview(dir, c.keys);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.err;
    ASSERT_FALSE(r.snapshots.empty()) << c.what;
    EXPECT_EQ(r.snapshots[0].Row(c.row), c.first_wait_row) << c.what;
    EXPECT_EQ(r.last().Row(19), "Bye Bye now!") << c.what;
    EXPECT_EQ(ReadFile(dir / "Config.tg"), original) << c.what;
  }
}

TEST(CfgviewMenu, QuitKeysEndAtOnceBelowTheMenu) {
  for (const char* keys : {"Q", "q", "{pgdn}", "x|Q"}) {
    TempDir dir;
    WriteFile(dir / "Config.tg", Board{}.Bytes());
    RunResult r = Cfgview(dir, keys);
    EXPECT_EQ(r.exit_code, 0) << keys << "\n" << r.err;
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_EQ(r.last().kind, "exit");
    EXPECT_EQ(r.last().Screen(), Menu() + "\n\nBye Bye now!") << keys;
    ExpectAttr(r.last(), 10, 10, 14, 0x0E, "title");
  }
}

TEST(CfgviewMenu, KeyAtPressAnyKeyIsTheNextChoice) {
  TempDir dir;
  WriteFile(dir / "Config.tg", Board{}.Bytes());
  // B at the information screen's wait leads straight to the paths; Q at
  // the paths screen's wait ends the program.
  RunResult r = Cfgview(dir, "A|\\r|B|\\r|Q");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.snapshots.size(), 5u);
  EXPECT_EQ(r.snapshots[2].Row(1), "         Telegard Current Paths");
  EXPECT_EQ(r.last().Row(19), "Bye Bye now!");
}

TEST(CfgviewFailure, LoadFailuresEndBeforeTheMenuAndChangeNothing) {
  const struct {
    const char* what;
    std::string bytes;  // empty: no file
    mode_t mode;
    int code;
    const char* err;  // standard error's line, DIR the board's full path
  } cases[] = {
      {"missing", "", 0644, 2, "cfgview: cannot open DIR/Config.tg: file not found (DOS error 2)"},
      {"one byte short", Board{}.Bytes().substr(0, kRecordSize - 1), 0644, 100,
       "cfgview: cannot read DIR/Config.tg: disk read error (DOS error 100)"},
      {"empty", std::string(), 0644, 100,
       "cfgview: cannot read DIR/Config.tg: disk read error (DOS error 100)"},
      {"read-only", Board{}.Bytes(), 0444, 5,
       "cfgview: cannot open DIR/Config.tg: access denied (DOS error 5)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string what = c.what;
    if (what != "missing") {
      WriteFile(dir / "Config.tg", c.bytes);
      ASSERT_EQ(::chmod((dir / "Config.tg").c_str(), c.mode), 0);
    }
    const auto before = DirectoryContents(dir.path());
    RunResult r = Cfgview(dir, "A|x\\r|C|Y|Q");
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    const std::string message = "Runtime error " + std::to_string(c.code) + " at ";
    EXPECT_EQ(r.err, testsupport::WithDir(c.err, dir) + "\n") << c.what;
    ASSERT_EQ(r.snapshots.size(), 1u) << c.what;  // nothing waited for a key
    EXPECT_EQ(r.snapshots[0].Row(1).rfind(message, 0), 0u) << c.what;
    EXPECT_EQ(DirectoryContents(dir.path()), before) << c.what;
  }
}

TEST(CfgviewFailure, FileGoneReadOnlyOrCutShortAtTheSaveFailsAndChangesNothing) {
  const std::string original = Board{}.Bytes();
  const struct {
    const char* what;
    void (*change)(const std::string& path);
    int code;
    const char* op;
    const char* words;
    std::map<std::string, std::string> left;  // the directory afterwards
  } cases[] = {
      {"removed",
       [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); },
       2,
       "open",
       "file not found",
       {}},
      {"made read-only",
       [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); },
       5,
       "open",
       "access denied",
       {{"Config.tg", original}}},
      // The record read again at the save is no longer whole.
      {"cut short",
       [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 2000), 0); },
       100,
       "read",
       "disk read error",
       {{"Config.tg", original.substr(0, 2000)}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "Config.tg", original);
    // The menu's first wait comes after the load; the change is made before
    // the save question is answered.
    const std::string path = dir / "Config.tg";
    cfgviewtest::PausedRun r = cfgviewtest::RunPausing(CFGVIEW, dir.path(), "x|A|Renamed\\r|C|Y|Q",
                                                       1, [&] { c.change(path); });
    if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
    EXPECT_EQ(r.exit_code, c.code) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err, testsupport::WithDir("cfgview: cannot " + std::string(c.op) +
                                              " DIR/config.tg: " + std::string(c.words) +
                                              " (DOS error " + std::to_string(c.code) + ")\n",
                                          dir))
        << c.what;
    ASSERT_GE(r.snapshots.size(), 2u) << c.what;
    EXPECT_EQ(r.snapshots[0].Row(17), "Press A-C or Q please") << c.what;
    EXPECT_EQ(r.snapshots.back().kind, "exit") << c.what;
    EXPECT_EQ(DirectoryContents(dir.path()), c.left) << c.what;
  }
}

// The host rewrites the record while CFGVIEW is open: the save writes the
// fields the sysop set over the record as it is on disk then, and leaves
// every other byte as the host left it.
TEST(CfgviewSave, OnlyTheFieldsSetAreWrittenOverTheHostsChanges) {
  const std::string original = Board{}.Bytes();
  Board host_board;
  host_board.name = "Renamed By The Host Meanwhile";
  host_board.paths[3] = "C:\\HOST\\MENUS\\";
  host_board.phone = "+1-555-0199";
  host_board.sysop = "Day Owl";
  std::string host = host_board.Bytes();
  host[5000] = 'H';  // the host's own bytes, beyond the known fields
  // A field set goes whole as it is in memory: the new characters, then the
  // field's bytes as read at the start; every other byte as the host left it.
  const std::string name_set = WithText(original, kBbsName, "Renamed");
  const std::string path_set = WithText(original, kMenuPath, "E:\\M\\");
  struct Case {
    const char* what;
    std::string keys;
    std::string expected;
  };
  const Case cases[] = {
      {"name set", "x|A|Renamed\\r|C|Y|Q", WithField(host, name_set, kBbsName, kBbsNameWidth)},
      {"menu path set", "x|B|" + Typed("E:\\M\\") + "\\r|C|Y|Q",
       WithField(host, path_set, kMenuPath, kMenuPathWidth)},
      {"both set", "x|A|Renamed\\r|B|" + Typed("E:\\M\\") + "\\r|C|Y|Q",
       WithField(WithField(host, name_set, kBbsName, kBbsNameWidth), path_set, kMenuPath,
                 kMenuPathWidth)},
      {"nothing set", "x|C|Y|Q", host},
      {"set, saved, then saved again", "x|A|Renamed\\r|C|Y|x|C|Y|Q",
       WithField(host, name_set, kBbsName, kBbsNameWidth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "Config.tg", original);
    const std::string path = dir / "Config.tg";
    cfgviewtest::PausedRun r =
        cfgviewtest::RunPausing(CFGVIEW, dir.path(), c.keys, 1, [&] { HostWrites(path, host); });
    if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"Config.tg", c.expected}}));
  }
}

// A lock another process holds on the record for longer than the wait ends
// the save with 33 and writes nothing. (This run waits the whole wait.)
TEST(CfgviewSave, RecordLockedElsewhereFailsWith33AndWritesNothing) {
  const std::string original = Board{}.Bytes();
  TempDir dir;
  WriteFile(dir / "Config.tg", original);
  // A classic record lock over the BBS name, as other programs and DOS
  // emulators take.
  testsupport::LockHolder holder(dir / "Config.tg", F_SETLK, 1000, 100);
  ASSERT_TRUE(holder.holding());
  RunResult r = Cfgview(dir, "A|Renamed\\r|C|Y|Q");
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(r.exit_code, 33) << r.err;
  ASSERT_FALSE(r.snapshots.empty());
  EXPECT_NE(r.last().Screen().find("Runtime error 33 at lock config.tg."), std::string::npos);
  EXPECT_EQ(r.err, "cfgview: " +
                       testsupport::WithDir(
                           "cannot lock DIR/config.tg: lock violation (DOS error 33)", dir) +
                       "\n");
  EXPECT_EQ(DirectoryContents(dir.path()),
            (std::map<std::string, std::string>{{"Config.tg", original}}));
}

}  // namespace
