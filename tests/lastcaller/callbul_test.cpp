// CALLBUL end to end: the bulletin byte for byte from Laston.dat fixtures,
// the file naming, the usage screen, the closing message, and every failure
// with nothing else changed on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/hardening/traced.h"
#include "tests/support/run.h"

namespace {

using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

// The fields placed by Bytes end at offset 117 (the time's four bytes from 113); the rest up to
// 145 is filler.
constexpr std::size_t kRecordSize = 145;

// One Laston.dat record; the bytes the bulletin does not use are filled with
// a pattern so a reader that strays into them shows.
struct Caller {
  std::int32_t number = 0;
  std::string real_name, user_name, location;
  std::int32_t time = 0;
  // -1 stores the text's real size as its length byte; any value from 0 up is stored instead,
  // which lets a case claim more bytes than the field holds.
  int real_len = -1, user_len = -1, location_len = -1;  // length bytes, when not the text's

  std::string Bytes() const {
    std::string r(kRecordSize, '\0');
    // The pattern goes in first and the fields are laid over it, so whatever a short text leaves
    // free in its field holds letters, not zeros.
    for (std::size_t i = 0; i < kRecordSize; ++i) r[i] = static_cast<char>('a' + i % 26);
    // Stores the number lowest byte first: 1234 is 0x04D2 and becomes D2 04 00 00. Going through
    // the unsigned type keeps the shifts well defined for negative callers and times.
    const auto put32 = [&](std::size_t at, std::int32_t v) {
      const auto u = static_cast<std::uint32_t>(v);
      for (int i = 0; i < 4; ++i)
        r[at + static_cast<std::size_t>(i)] = static_cast<char>(u >> (8 * i));
    };
    // A length byte, then the text. As many bytes are replaced as are put in, so the record keeps
    // its size as long as the text fits before its end.
    const auto text = [&](std::size_t at, const std::string& s, int len) {
      r[at] = static_cast<char>(len >= 0 ? len : static_cast<int>(s.size()));
      r.replace(at + 1, s.size(), s);
    };
    put32(0, number);
    // Each text's capacity follows from the next offset: 41 - 4 - 1 and 78 - 41 - 1 both leave 36
    // characters for the names.
    text(4, real_name, real_len);
    text(41, user_name, user_len);
    text(78, location, location_len);
    put32(113, time);
    return r;
  }
};

// Builds the expected bulletin, eight CRLF lines with the same rule first and last. The texts go
// in unpadded and unescaped, so a case passes exactly the bytes it expects, in the order user,
// number, real name.
std::string Bulletin(const std::string& user, const std::string& number, const std::string& real,
                     const std::string& from, const std::string& date) {
  const std::string rule = "`0E=-------------------------------------------=\r\n";
  std::string b = rule;
  b += "`0F           Telegard's Last Caller      \r\n";
  b += "`0D The last caller was : `0F" + user + "\r\n";
  b += "`0E Caller #: `0F" + number + "`0E Real Name : `0D" + real + "\r\n";
  b += "`0C From: " + from + "\r\n";
  b += "`0F\r\n";
  b += "`0B" + date + "\r\n";
  return b + rule;
}

// Runs CALLBUL with `dir` as its current directory, which is where the tests put Laston.dat and
// look for the bulletin.
testsupport::RunResult Callbul(const TempDir& dir, std::vector<std::string> args,
                               std::map<std::string, std::string> env = {}) {
  RunOptions o;
  o.cwd = dir.path();
  o.args = std::move(args);
  o.env = std::move(env);
  return RunProgram(CALLBUL, o);
}

TEST(Callbul, WritesTheEightLinesFromTheFirstRecord) {
  struct Case {
    const char* name;
    Caller caller;
    std::string expected;
  };
  // Mixes high bytes, the DOS end-of-file byte 1A, a bell and a colour code, so a writer that
  // translates, stops at or drops one of them fails the comparison.
  const std::string high = "\x80\xB0\xDB\xFE\xFF\x1A\x07|`0A";
  // The user length of 37 is one above the capacity, so the expected text ends with the byte at
  // offset 78, the location's own length byte.
  const Caller long_lengths{1, "R", "U", "L", 86400, 200, 37, 255};
  const std::string long_bytes = long_lengths.Bytes();
  // Times sit at the edges of days: 951782400 + 86399 is the last second of 29 February 2000, and
  // 978307199 the last of that year. A time of -5 must give 1 January 1970, the same date as 0,
  // not the day before.
  const std::vector<Case> cases = {
      {"typical, second record ignored",
       {1234, "Real Person", "Handle", "Someplace, XX", 836490600},  // 1996-07-04 14:30
       Bulletin("Handle", "1234", "Real Person", "Someplace, XX",
                "User called on Thursday July 4, 1996.")},
      {"empty texts, caller 0, time 0",
       {0, "", "", "", 0},
       Bulletin("", "0", "", "", "User called on Thursday January 1, 1970.")},
      {"negative caller and time",
       {-2147483647 - 1, "R", "U", "L", -5},
       Bulletin("U", "-2147483648", "R", "L", "User called on Thursday January 1, 1970.")},
      {"largest caller and time",
       {2147483647, "R", "U", "L", 2147483647},
       Bulletin("U", "2147483647", "R", "L", "User called on Tuesday January 19, 2038.")},
      {"leap day 2000",
       {7, "R", "U", "L", 951782400 + 86399},
       Bulletin("U", "7", "R", "L", "User called on Tuesday February 29, 2000.")},
      {"texts with high bytes and codes, written as stored",
       {1, high, high + "x", high + "yz", 978307199},
       Bulletin(high + "x", "1", high, high + "yz", "User called on Sunday December 31, 2000.")},
      {"texts at full capacity",
       {1, std::string(36, 'R'), std::string(36, 'U'), std::string(30, 'L'), 86400},
       Bulletin(std::string(36, 'U'), "1", std::string(36, 'R'), std::string(30, 'L'),
                "User called on Friday January 2, 1970.")},
      // A length byte above a field's capacity takes that many bytes, the
      // later ones from the fields after it, but stops at the record's end:
      // 200 from offset 4 gets the 140 left, 255 from offset 78 the 66 left.
      {"length bytes past the field", long_lengths,
       Bulletin(long_bytes.substr(42, 37), "1", long_bytes.substr(5, 140),
                long_bytes.substr(79, 66), "User called on Friday January 2, 1970.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The second record differs in number and user name, so a bulletin made from the last record
    // instead of the first would not match.
    Caller second = c.caller;
    second.number = 999;
    second.user_name = "Someone Else";
    WriteFile(dir / "Laston.dat", c.caller.Bytes() + second.Bytes());
    auto r = Callbul(dir, {"laston"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "laston.msg"), c.expected);
    // Just Laston.dat and laston.msg may remain; a leftover temporary file would make three.
    EXPECT_EQ(DirectoryContents(dir.path()).size(), 2u);
  }
}

// The closing message names the first parameter and keeps the colours the
// screen already had.
TEST(Callbul, ClosingMessageInTheStartColours) {
  TempDir dir;
  // The name is all lower case here and "Laston.dat" in other tests; both must be found.
  WriteFile(dir / "laston.dat", Caller{5, "R", "U", "L", 86400}.Bytes());
  // The extra parameters must have no effect: the message names only LastOn, and the check below
  // finds no second.msg.
  auto r = Callbul(dir, {"LastOn", "second", "third"}, {{"SYSOPKIT_ATTR", "1E"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.snapshots.empty());
  const auto& s = r.last();
  EXPECT_EQ(s.kind, "exit");
  EXPECT_EQ(s.Screen(),
            "LastOn.msg has been created! Move it to your \\text directory\n"
            "to view online as a command or use a utilitiy like Msgshow.exe to view it.");
  // One cell from each line of the message is checked, since a colour change could come between
  // the two.
  EXPECT_EQ(s.Attr(1, 1), 0x1E);
  EXPECT_EQ(s.Attr(40, 2), 0x1E);
  // The cursor at the start of row 3 shows that the second line was ended with a line break.
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_TRUE(testsupport::FileExists(dir / "LastOn.msg"));
  EXPECT_FALSE(testsupport::FileExists(dir / "second.msg"));
}

TEST(Callbul, TheBulletinIsTheParameterWithMsgAddedAndAnExistingFileOfThatNameIsReused) {
  struct Case {
    std::string param;
    std::string existing;  // file present before the run ("" for none), holding "old"
    std::string written;   // the file that holds the bulletin afterwards
  };
  const std::vector<Case> cases = {
      {"laston", "LASTON.MSG", "LASTON.MSG"},  // emptied and rewritten, not a second file
      {"laston", "laston.msg", "laston.msg"},        {"laston.msg", "", "laston.msg.msg"},
      {"C:SUB\\Bull", "", "sub/Bull.msg"},  // drive dropped, backslashes, case of the folder
      {"sub\\bull", "sub/BULL.msg", "sub/BULL.msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "Laston.dat", Caller{3, "R", "U", "L", 0}.Bytes());
    // 2000 bytes are far more than the new bulletin has, so a file overwritten without being
    // emptied would keep a tail of "o" and fail the comparison.
    if (!c.existing.empty()) WriteFile(dir / c.existing, std::string(2000, 'o'));
    auto r = Callbul(dir, {c.param});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / c.written),
              Bulletin("U", "3", "R", "L", "User called on Thursday January 1, 1970."));
    const auto top = DirectoryContents(dir.path());
    const auto sub = DirectoryContents(dir / "sub");
    // The two are Laston.dat and one bulletin, in whichever folder it belongs: for C:SUB\Bull that
    // is one file in each. A second file differing only in case would make three.
    EXPECT_EQ(top.size() + sub.size(), 2u);
    // The message repeats the parameter as typed, drive and backslashes included, even where the
    // file itself ends up as sub/Bull.msg.
    EXPECT_EQ(r.last().Row(1), c.param + ".msg has been created! Move it to your \\text directory");
  }
}

TEST(Callbul, RunningTwiceGivesTheSameFile) {
  TempDir dir;
  // 68169600 is 789 days of 86400 seconds, two years plus 59 days after 1 January 1970, which
  // lands on the leap day of 1972.
  WriteFile(dir / "Laston.dat", Caller{3, "R", "U", "L", 68169600}.Bytes());
  ASSERT_EQ(Callbul(dir, {"laston"}).exit_code, 0);
  const std::string first = ReadFile(dir / "laston.msg");
  ASSERT_EQ(Callbul(dir, {"laston"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "laston.msg"), first);
  EXPECT_NE(first.find("User called on Tuesday February 29, 1972."), std::string::npos);
}

TEST(Callbul, UsageScreenWithoutParameter) {
  TempDir dir;
  WriteFile(dir / "Laston.dat", Caller{3, "R", "U", "L", 0}.Bytes());
  // Laston.dat is present and valid, so it is the lack of a parameter alone that must keep a
  // bulletin from being written.
  const auto before = DirectoryContents(dir.path());
  auto r = Callbul(dir, {}, {{"SYSOPKIT_ATTR", "17"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(DirectoryContents(dir.path()), before);
  ASSERT_FALSE(r.snapshots.empty());
  const auto& s = r.last();
  // Eleven line breaks put the first text on row 12, which fixes the rows used below: the second
  // example is on row 18 and the closing line on row 20.
  EXPECT_EQ(s.Screen(), std::string(11, '\n') +
                            "         Error: Supply a filename with the program\n"
                            "Example CALLBUL laston.msg\n"
                            "This creates the bulletin you supply\n"
                            "Through the command line CALLBUL filename\n"
                            "Do NOT supply the extension, one of .msg will be given\n"
                            "Use a full drive and directory if you wish to place it elsewhere\n"
                            "Example c:\\tg\\text\\laston.msg\n"
                            "\n"
                            "*** Execution of program aborted ***");
  EXPECT_EQ(s.Attr(1, 1), 0x17);  // cleared in the start colours
  // Column 9 is the last of the nine blanks before "Error", so the colour must change only with
  // the text at column 10.
  EXPECT_EQ(s.Attr(9, 12), 0x17);
  // Only the low digit, the foreground, changes: 17 becomes 1C, and the 1 of the background stays.
  EXPECT_EQ(s.Attr(10, 12), 0x1C);  // light red on the kept background
  EXPECT_EQ(s.Attr(1, 18), 0x1C);
  EXPECT_EQ(s.Attr(1, 20), 0x1A);  // light green
  EXPECT_EQ(s.cursor_row, 21);
}

// Mode 0444 takes the write permission from everyone; the cases using it expect error 5, access
// denied.
void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

// Runs CALLBUL on the files in `dir` with the first write into the new
// bulletin failing as on a full disk (injected by strace); nothing when
// strace cannot run here.
std::optional<testsupport::RunResult> RunOnFullDisk(const TempDir& dir, const std::string& param) {
  if (hardening::Strace(nullptr).empty()) return std::nullopt;
  // The job takes a copy of the files now in `dir`, so the clean run and the run with the fault
  // start alike and their writes can be matched by number.
  const hardening::Job job{CALLBUL, {param}, "", DirectoryContents(dir.path())};
  // For "laston" the needle is "/.laston.msg.", part of the path that strace shows beside the
  // descriptor: the new text goes to a dot-named file, not straight into laston.msg. The result
  // counts all writes, also those to other files before it.
  const int when =
      hardening::Invocation(hardening::CleanTrace(job), "write", "/." + param + ".msg.");
  EXPECT_GT(when, 0) << "no write into a new bulletin in a clean run";
  // strace counts invocations separately for each call name, so the number holds although this run
  // traces write alone. Only that one write fails with ENOSPC; the program must then clean up by
  // itself.
  return hardening::RunTraced(dir, job,
                              {"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                               "inject=write:error=ENOSPC:when=" + std::to_string(when)});
}

// Each failure: its error number, its message on screen and on stderr, and
// nothing on disk changed.
TEST(Callbul, FailuresChangeNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> laston;  // none: no Laston.dat
    bool laston_read_only = false;
    std::string param = "laston";
    std::string prepare;  // "readonly" old bulletin, "full": an old bulletin, then the disk fills
    int code;
    std::string message;
    std::string err;  // standard error's line after "callbul: ", DIR the board's full path
  };
  // A complete, valid record, so each case that uses it fails only for the one condition it sets
  // up.
  const std::string rec = Caller{3, "R", "U", "L", 0}.Bytes();
  // The short file has 144 bytes, one less than a record, and must give the same error 100 as an
  // empty one: a partial record is not used.
  const std::vector<Case> cases = {
      {"missing Laston.dat", std::nullopt, false, "laston", "", 2,
       "Runtime error 2 at open Laston.dat.",
       "cannot open DIR/Laston.dat: file not found (DOS error 2)"},
      {"empty Laston.dat", "", false, "laston", "", 100, "Runtime error 100 at read Laston.dat.",
       "cannot read DIR/Laston.dat: disk read error (DOS error 100)"},
      {"short Laston.dat", rec.substr(0, 144), false, "laston", "", 100,
       "Runtime error 100 at read Laston.dat.",
       "cannot read DIR/Laston.dat: disk read error (DOS error 100)"},
      {"read-only Laston.dat", rec, true, "laston", "", 5, "Runtime error 5 at open Laston.dat.",
       "cannot open DIR/Laston.dat: access denied (DOS error 5)"},
      {"bulletin folder missing", rec, false, "nodir\\laston", "", 3,
       "Runtime error 3 at create nodir\\laston.msg.",
       "cannot create DIR/nodir/laston.msg: path not found (DOS error 3)"},
      {"read-only bulletin", rec, false, "laston", "readonly", 5,
       "Runtime error 5 at create laston.msg.",
       "cannot create DIR/laston.msg: access denied (DOS error 5)"},
      {"disk full", rec, false, "laston", "full", 101, "Runtime error 101 at write laston.msg.",
       "cannot write DIR/laston.msg: disk write error (DOS error 101)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.laston) WriteFile(dir / "Laston.dat", *c.laston);
    if (c.laston_read_only) MakeReadOnly(dir / "Laston.dat");
    if (c.prepare == "readonly") {
      // The old bulletin is stored as Laston.msg while the parameter is laston, so the refusal
      // must come from the existing file found under another case.
      WriteFile(dir / "Laston.msg", "old bulletin\r\n");
      MakeReadOnly(dir / "Laston.msg");
    }
    if (c.prepare == "full") WriteFile(dir / "laston.msg", "old bulletin\r\n");
    // Taken after the preparation and before the run, so it includes the old bulletin that a
    // failed run has to leave intact.
    const auto before = DirectoryContents(dir.path());
    testsupport::RunResult r;
    if (c.prepare == "full") {
      auto traced = RunOnFullDisk(dir, c.param);
      // Moves on to the next case instead of skipping the test, which would drop the remaining
      // checks.
      if (!traced) continue;  // no strace: the other cases still run
      r = *traced;
    } else {
      r = Callbul(dir, {c.param});
    }
    // The exit code is the DOS error number itself, the same one that the screen message and
    // standard error show.
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.err, "callbul: " + testsupport::WithDir(c.err, dir) + "\n");
    ASSERT_FALSE(r.snapshots.empty());
    // The whole screen is compared, so neither the closing message nor part of another text may
    // appear beside the error.
    EXPECT_EQ(r.last().Screen(), c.message);
    // Names and contents are both compared: a half-written temporary file left behind fails this
    // as surely as a damaged old bulletin.
    EXPECT_EQ(DirectoryContents(dir.path()), before);
  }
}

}  // namespace
