// SMPACK end to end: the question and its answers, packs with and without
// deleted entries byte for byte, the screen's lines and colours, and every
// failure with the files left as they must be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/shortmsgpack/entries.h"
#include "tests/support/run.h"

namespace {

using smpacktest::DataFile;
using smpacktest::kEntrySize;
using smpacktest::Note;
using smpacktest::Packed;
using smpacktest::Removed;
using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

using Files = std::map<std::string, std::string>;

// The other options keep their defaults, so the clock stands at 2000-01-01 00:00:00 and the note's
// time stamp does not vary from run to run. Tests that need another clock, start colour or program
// call RunProgram themselves.
testsupport::RunResult Smpack(const TempDir& dir, const std::string& keys) {
  RunOptions o;
  o.cwd = dir.path();
  o.keys = keys;
  return RunProgram(SMPACK, o);
}

// A screen line and the attribute of its first cell (-1: not checked).
struct Line {
  // An empty text must keep the attribute at -1: ExpectScreen checks the cell at column
  // text.size(), and column 0 makes Snapshot::Attr throw.
  std::string text;
  int attr = -1;
};

// These rows head the screen of every run that reaches the question, so both the abort and the
// pack screens are built on them. 0x07 here stands for the start attribute, which ExpectScreen
// swaps for the real one.
const std::vector<Line> kQuestion = {
    {"Are you sure you wish to pack (remove deleted entries)", 0x07},
    {"your shortmsg.dat file?  Press Y to continue or any other", 0x07},
    {"to abort the packing", 0x07},
};

// An empty part adds no rows, which is how PackScreen leaves out its middle when nothing was
// deleted.
std::vector<Line> Concat(std::vector<std::vector<Line>> parts) {
  std::vector<Line> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The screen of a finished pack of `total` entries with `removed` deleted.
std::vector<Line> PackScreen(std::size_t total, std::size_t removed) {
  std::vector<Line> middle;
  // Equality is tested first, so a data file with no entries (0 of 0) also expects the purge
  // message, although nothing was removed from it. With 3 entries, 0 removed gives no middle
  // lines, 1 gives the three rename lines and 3 gives the purge line.
  if (removed == total) {
    middle = {{"The complete file has been purged!", 0x0C}};
  } else if (removed > 0) {
    middle = {{"Renaming shortmsg.dat to shortmsg.bak (just in case)", 0x0F},
              {"Renaming temporary file to shortmsg.dat", 0x0F},
              {"Erasing temporary file", 0x0F}};
  }
  // The fixed lines are 3 + 5 + 6 = 14, and the middle adds 0, 1 or 3. The longest screen is thus
  // 17 of 25 rows and never scrolls, so line i of the list is row i + 1 of the screen.
  return Concat({kQuestion,
                 {{"Processing data file to purge deleted entries..stand by", 0x07},
                  {""},
                  {"Purge complete.", 0x0B},
                  {"Total records " + std::to_string(total), 0x0B},
                  {"Total removed " + std::to_string(removed), 0x0E}},
                 middle,
                 {{""},
                  {"Now adding note to the end of the data file", 0x0D},
                  {"Adding note to Sysop (record number 1) about the purge", 0x0D},
                  {"Note added to file!", 0x0D},
                  {""},
                  {"Program execusion is done", 0x0D}}});
}

// `start` is the attribute the console starts with: lines given as 0x07 are
// in it, and every colour change keeps its background.
void ExpectScreen(const testsupport::RunResult& r, const std::vector<Line>& lines,
                  int start = 0x07) {
  // Stops before last() would read the back of an empty vector. ASSERT leaves only this helper, so
  // the calling test goes on with its remaining checks.
  ASSERT_FALSE(r.snapshots.empty()) << r.err;
  const auto& s = r.last();
  EXPECT_EQ(s.kind, "exit");
  std::string want;
  for (std::size_t i = 0; i < lines.size(); ++i) want += (i ? "\n" : "") + lines[i].text;
  // Screen() trims trailing blanks and trailing empty rows, so the whole text is compared at once:
  // one extra line anywhere on the screen fails here.
  EXPECT_EQ(s.Screen(), want);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].attr < 0) continue;
    // With a start of 0x1E, a line given as 0x07 is expected in 0x1E, and one given as 0x0B in
    // (0x1E & 0x70) | 0x0B = 0x1B. With the default 0x07 the background bits are 0 and the listed
    // attributes hold as written.
    const int attr = lines[i].attr == 0x07 ? start : (start & 0x70) | lines[i].attr;
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(s.Attr(1, row), attr) << "row " << row << ": " << lines[i].text;
    // Checking the last cell as well as the first catches a colour change that falls inside the
    // line.
    const int last = static_cast<int>(lines[i].text.size());
    EXPECT_EQ(s.Attr(last, row), attr) << "row " << row << ": " << lines[i].text;
  }
}

TEST(SmpackAnswer, AnyKeyButYAbortsOpeningAndCreatingNothing) {
  // The doubled backslashes pass the escapes on as text for the program's key setting to decode. A
  // real NUL byte could not travel in an environment string.
  const std::vector<std::string> keys = {"n",   "N",     "q",    "1",    " ",
                                         "\\r", "{esc}", "{f1}", "{up}", "\\x00"};
  // One entry is deleted, so a pack run by mistake would change the file and leave a backup, and
  // the comparison with the earlier contents would fail.
  const std::string data = DataFile({1, 0, 2});
  const auto screen = Concat(
      {kQuestion, {{"No packing will be done", 0x07}, {""}, {"Program execusion is done", 0x07}}});
  for (const auto& key : keys) {
    SCOPED_TRACE("key " + key);
    TempDir with_file;
    WriteFile(with_file / "shortmsg.dat", data);
    const Files before = DirectoryContents(with_file.path());
    auto r = Smpack(with_file, key);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ExpectScreen(r, screen);
    EXPECT_EQ(DirectoryContents(with_file.path()), before);
    // Without a data file an open would fail with 2: the answer comes first.
    TempDir empty;
    r = Smpack(empty, key);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ExpectScreen(r, screen);
    EXPECT_TRUE(DirectoryContents(empty.path()).empty());
  }
}

// Output before the first colour change comes in the colours the console
// started with (blink cleared), and no colour change touches the background.
TEST(SmpackScreen, StartColoursAndBackgroundAreKept) {
  struct Case {
    const char* name;
    // Recipient numbers of the entries in file order; 0 marks a deleted entry.
    std::vector<std::uint32_t> recipients;
    std::string keys;
    std::vector<Line> screen;
  };
  // The four cases cover the abort and the three shapes PackScreen can take: rename lines, purge
  // line and no middle at all.
  const std::vector<Case> cases = {
      {"abort",
       {1, 0},
       "n",
       Concat({kQuestion,
               {{"No packing will be done", 0x07}, {""}, {"Program execusion is done", 0x07}}})},
      {"some deleted", {1, 0, 2}, "Y", PackScreen(3, 1)},
      {"every entry deleted", {0, 0}, "Y", PackScreen(2, 2)},
      {"no deletions", {4}, "Y", PackScreen(1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "shortmsg.dat", DataFile(c.recipients));
    RunOptions o;
    o.cwd = dir.path();
    o.keys = c.keys;
    // 9E is blink (0x80), background 1 and foreground E. With blink cleared it becomes 0x1E, the
    // start attribute handed to ExpectScreen below.
    o.env = {{"SYSOPKIT_ATTR", "9E"}};
    auto r = RunProgram(SMPACK, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ExpectScreen(r, c.screen, 0x1E);
  }
}

struct PackCase {
  const char* name;
  std::vector<std::uint32_t> recipients;
  std::string keys;
  // The name is also the key expected in the directory afterwards, so a file found as SHORTMSG.DAT
  // must keep its capitals through the pack and the renaming.
  std::string data_name;
  std::string old_backup;  // shortmsg.bak before the run, when not empty
};

TEST(SmpackPack, FilesAndScreenAfterAPack) {
  const std::string y = "Y", dat = "shortmsg.dat";
  const std::vector<PackCase> cases = {
      {"no deletions", {1, 2, 3}, y, dat, ""},
      {"lower-case y", {5, 6}, "y", dat, ""},
      {"two of ten deleted", {1, 0, 2, 3, 4, 0, 5, 6, 7, 8}, y, dat, ""},
      // Only a recipient whose four bytes are all 0 is deleted.
      {"recipient non-zero in any byte",
       {0, 0x1, 0x100, 0x10000, 0x1000000, 0xFFFFFFFF, 0},
       y,
       dat,
       ""},
      {"deleted first and last", {0, 9, 0}, y, dat, ""},
      {"every entry deleted", {0, 0, 0}, y, dat, ""},
      {"one deleted entry", {0}, y, dat, ""},
      {"no entries", {}, y, dat, ""},
      {"no deletions keep an old backup", {1, 2}, y, dat, "an old backup"},
      // An old backup must not be replaced: nothing is renamed or erased,
      // the empty packed file stays, and the note goes to the data file.
      {"every entry deleted beside an old backup", {0, 0}, y, dat, "an old backup"},
      {"data file named in capitals", {7, 0, 8}, y, "SHORTMSG.DAT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string data = DataFile(c.recipients);
    WriteFile(dir / c.data_name, data);
    if (!c.old_backup.empty()) WriteFile(dir / "shortmsg.bak", c.old_backup);
    auto r = Smpack(dir, c.keys);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::size_t total = c.recipients.size();
    // Counted from the file's bytes rather than written into each case, so the expected totals
    // cannot drift from the recipients listed above.
    const std::size_t removed = Removed(data);
    ExpectScreen(r, PackScreen(total, removed));

    Files want;
    // The three branches follow what the pack does to the files. For {0, 0} beside an old backup,
    // removed and total are both 2, so the data file keeps its two deleted entries and gains a
    // note that counts 2. The test on total keeps an empty data file out of this branch, since 0
    // of 0 would match as well.
    if (removed == total && total > 0 && !c.old_backup.empty()) {
      want[c.data_name] = data + Note(removed);
      want["shortmsg.new"] = "";
      want["shortmsg.bak"] = c.old_backup;
    } else if (removed > 0) {
      // The kept entries in their old order, then the note; the old file
      // byte for byte as the backup.
      want[c.data_name] = Packed(data) + Note(removed);
      want["shortmsg.bak"] = data;
    } else {
      // Nothing was deleted, so there is no rename and no new backup: the old bytes stay in place
      // and only a note counting 0 follows them.
      want[c.data_name] = data + Note(0);
      if (!c.old_backup.empty()) want["shortmsg.bak"] = c.old_backup;
    }
    // Compares the whole directory, so a temporary file left behind or a backup made without need
    // fails too.
    EXPECT_EQ(DirectoryContents(dir.path()), want);
  }
}

TEST(SmpackPack, TwoOfTenDeletedLeaveNineEntries) {
  TempDir dir;
  WriteFile(dir / "shortmsg.dat", DataFile({1, 2, 0, 3, 4, 5, 0, 6, 7, 8}));
  ASSERT_EQ(Smpack(dir, "Y").exit_code, 0);
  const std::string packed = ReadFile(dir / "shortmsg.dat");
  // Eight kept entries and the note make nine, and 9 * 165 = 1485 bytes.
  EXPECT_EQ(packed.size(), 1485u);
  // The note follows the eight kept entries, at byte 8 * 165 = 1320. Its first 35 bytes are the
  // recipient 1 in four bytes, low byte first, the length byte 0x1e = 30 and the 30 characters of
  // text. The explicit 35 is needed because the literal holds zero bytes that would otherwise end
  // the string.
  EXPECT_EQ(packed.substr(8 * kEntrySize, 35),
            std::string("\x01\0\0\0\x1eRemoved 2 from shortmsg.dat!!!", 35));
}

TEST(SmpackPack, NoteIsKeptAndCountedByTheNextPack) {
  TempDir dir;
  // The first pack drops the deleted entry and adds its note, leaving two records: the entry for 4
  // and the note itself.
  WriteFile(dir / "shortmsg.dat", DataFile({0, 4}));
  ASSERT_EQ(Smpack(dir, "Y").exit_code, 0);
  const std::string first = ReadFile(dir / "shortmsg.dat");
  auto r = Smpack(dir, "Y");
  EXPECT_EQ(r.exit_code, 0);
  // Two records and none removed: the note has recipient 1, so the second pack counts it as a live
  // entry. With nothing to remove there is no rename either, and the backup left by the first pack
  // does not stand in the way.
  ExpectScreen(r, PackScreen(2, 0));
  EXPECT_EQ(ReadFile(dir / "shortmsg.dat"), first + Note(0));
}

TEST(SmpackPack, NoteIsStampedWithTheClock) {
  TempDir dir;
  WriteFile(dir / "shortmsg.dat", DataFile({3}));
  RunOptions o;
  o.cwd = dir.path();
  o.keys = "Y";
  o.clock = "2024-02-29 13:45:30";
  ASSERT_EQ(RunProgram(SMPACK, o).exit_code, 0);
  // 1709214330 is 2024-02-29 13:45:30 in seconds since 1970 when the clock text is taken as UTC.
  // The leap day would show a slip in the day count.
  EXPECT_EQ(ReadFile(dir / "shortmsg.dat"), DataFile({3}) + Note(0, 1709214330));
}

struct FailureCase {
  const char* name;
  // An empty string means the file is not created at all, not that it is created empty.
  std::string data;                           // shortmsg.dat, when set
  // Runs after the data file is written, so it can also change that file's mode; nullptr when the
  // case needs nothing more.
  std::function<void(const TempDir&)> setup;  // more files
  int exit_code;
  // Compared upwards from the last row that is not empty, so a case lists only the end of its
  // screen.
  std::vector<std::string> last_lines;  // the screen's last lines
  std::string err;  // standard error's line after "smpack: ", DIR the board's full path
  std::function<Files(const std::string& data)> files;  // regular files after the run
  bool size_limit = false;  // run with a 64 KiB limit on the size of any file written
};

TEST(SmpackFailure, StopsWithTheErrorAndLeavesTheFilesAsTheyMustBe) {
  const std::string live_and_deleted = DataFile({1, 0, 2});
  // Three whole entries and 100 of the 165 bytes of a fourth, so the read fails only after the
  // whole entries were handled.
  const std::string partial = DataFile({1, 0, 2}) + std::string(100, 'p');
  // 1000 entries are 165000 bytes. Clearing the recipient of the fourth deletes it, which leaves
  // 999 entries or 164835 bytes to write, well past the 65536 allowed in the disk-full case.
  std::string many = DataFile(std::vector<std::uint32_t>(1000, 7));
  many.replace(3 * kEntrySize, 4, std::string(4, '\0'));
  // 164 bytes is one short of an entry, the longest tail that is still partial.
  const std::string many_partial = many + std::string(164, 'p');
  // Also fits the cases with a directory named shortmsg.new, because DirectoryContents lists
  // regular files only.
  const auto same = [](const std::string& data) { return Files{{"shortmsg.dat", data}}; };

  const std::vector<FailureCase> cases = {
      {"missing data file",
       "",
       nullptr,
       2,
       {"to abort the packing", "Runtime error 2 at open shortmsg.dat."},
       "cannot open DIR/shortmsg.dat: file not found (DOS error 2)",
       [](const std::string&) { return Files{}; }},
      {"read-only data file",
       live_and_deleted,
       [](const TempDir& d) { ASSERT_EQ(::chmod((d / "shortmsg.dat").c_str(), 0444), 0); },
       5,
       {"to abort the packing", "Runtime error 5 at open shortmsg.dat."},
       "cannot open DIR/shortmsg.dat: access denied (DOS error 5)",
       same},
      {"partial trailing entry",
       partial,
       nullptr,
       100,
       {"Processing data file to purge deleted entries..stand by",
        "Runtime error 100 at read shortmsg.dat."},
       "cannot read DIR/shortmsg.dat: disk read error (DOS error 100)",
       [](const std::string& data) {
         // The entries kept before the short read remain in shortmsg.new. The data file is
         // untouched, as neither the renaming nor the note was reached.
         return Files{{"shortmsg.dat", data}, {"shortmsg.new", Packed(data)}};
       }},
      {"partial entry after many blocks",
       many_partial,
       nullptr,
       100,
       {"Processing data file to purge deleted entries..stand by",
        "Runtime error 100 at read shortmsg.dat."},
       "cannot read DIR/shortmsg.dat: disk read error (DOS error 100)",
       [](const std::string& data) {
         return Files{{"shortmsg.dat", data}, {"shortmsg.new", Packed(data)}};
       }},
      {"existing backup",
       live_and_deleted,
       [](const TempDir& d) { WriteFile(d / "shortmsg.bak", "old"); },
       5,
       {"Renaming shortmsg.dat to shortmsg.bak (just in case)",
        "Runtime error 5 at rename shortmsg.dat to shortmsg.bak."},
       "cannot rename DIR/shortmsg.dat to DIR/shortmsg.bak: DIR/shortmsg.bak already exists (DOS "
       "error 5)",
       [](const std::string& data) {
         // The packed file is already complete when the rename fails, so it stays beside the
         // unchanged data file, and no note is added to either.
         return Files{
             {"shortmsg.dat", data}, {"shortmsg.new", Packed(data)}, {"shortmsg.bak", "old"}};
       }},
      {"existing backup in capitals",
       live_and_deleted,
       [](const TempDir& d) { WriteFile(d / "SHORTMSG.BAK", "old"); },
       5,
       {"Renaming shortmsg.dat to shortmsg.bak (just in case)",
        "Runtime error 5 at rename shortmsg.dat to shortmsg.bak."},
       "cannot rename DIR/shortmsg.dat to DIR/shortmsg.bak: DIR/SHORTMSG.BAK already exists (DOS "
       "error 5)",
       [](const std::string& data) {
         // The backup is found whatever its case. The message gives the name as it stands on disk,
         // while the rename target keeps the program's own spelling.
         return Files{
             {"shortmsg.dat", data}, {"shortmsg.new", Packed(data)}, {"SHORTMSG.BAK", "old"}};
       }},
      // What stands under shortmsg.new and cannot be created over, as a
      // DOS create gives: the data file unchanged.
      {"read-only shortmsg.new",
       live_and_deleted,
       [](const TempDir& d) {
         WriteFile(d / "shortmsg.new", "stale");
         ASSERT_EQ(::chmod((d / "shortmsg.new").c_str(), 0444), 0);
       },
       5,
       {"to abort the packing", "Runtime error 5 at create shortmsg.new."},
       "cannot create DIR/shortmsg.new: access denied (DOS error 5)",
       [](const std::string& data) {
         // The old contents must survive, which shows that the failed create did not truncate the
         // file first.
         return Files{{"shortmsg.dat", data}, {"shortmsg.new", "stale"}};
       }},
      {"empty directory named shortmsg.new",
       live_and_deleted,
       [](const TempDir& d) { ASSERT_EQ(::mkdir((d / "shortmsg.new").c_str(), 0755), 0); },
       5,
       {"to abort the packing", "Runtime error 5 at create shortmsg.new."},
       "cannot create DIR/shortmsg.new: access denied (DOS error 5)",
       same},
      // A directory with something in it is no more created over.
      {"directory with files named shortmsg.new",
       live_and_deleted,
       [](const TempDir& d) {
         ASSERT_EQ(::mkdir((d / "shortmsg.new").c_str(), 0755), 0);
         WriteFile(d / "shortmsg.new/inside", "keep me");
       },
       5,
       {"to abort the packing", "Runtime error 5 at create shortmsg.new."},
       "cannot create DIR/shortmsg.new: access denied (DOS error 5)",
       same},
      // The disk fills up while the packed file is written: a file size
      // limit of 64 KiB (SIGXFSZ ignored, so the write fails with EFBIG)
      // stops the packed file after its first 65536 bytes.
      {"disk full",
       many,
       nullptr,
       101,
       {"Processing data file to purge deleted entries..stand by",
        "Runtime error 101 at write shortmsg.new."},
       "cannot write DIR/shortmsg.new: disk write error (DOS error 101)",
       [](const std::string& data) {
         // 65536 is not a multiple of 165: 397 entries take 65505 bytes, so the file ends 31 bytes
         // into the next one.
         return Files{{"shortmsg.dat", data}, {"shortmsg.new", Packed(data).substr(0, 65536)}};
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.data.empty()) WriteFile(dir / "shortmsg.dat", c.data);
    if (c.setup) c.setup(dir);
    RunOptions o;
    o.cwd = dir.path();
    o.keys = "Y";
    std::string program = SMPACK;
    if (c.size_limit) {
      // The limit counts blocks of 512 bytes, so 128 of them are 65536. The argument after the
      // script becomes $0, and exec replaces the shell with that program, so the exit code is its
      // own. An ignored signal stays ignored across exec.
      o.args = {"-c", "ulimit -f 128 && trap '' XFSZ && exec \"$0\"", SMPACK};
      program = "/bin/sh";
    }
    auto r = RunProgram(program, o);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // The whole of standard error must be this one line, so any further output fails the case.
    EXPECT_EQ(r.err, "smpack: " + testsupport::WithDir(c.err, dir) + "\n");
    ASSERT_FALSE(r.snapshots.empty());
    const auto& s = r.last();
    // Looks for the last row with text, stopping at row 1 so that a blank screen does not run off
    // the top.
    int row = 25;
    while (row > 1 && s.Row(row).empty()) --row;
    for (auto it = c.last_lines.rbegin(); it != c.last_lines.rend(); ++it, --row)
      EXPECT_EQ(s.Row(row), *it);
    EXPECT_EQ(DirectoryContents(dir.path()), c.files(c.data));
  }
}

}  // namespace
