// sysopkit end to end: golden text, JSON and CSV of a fixture board whose
// records hold junk after every text and length bytes past their fields;
// every JSON document against its schema; jq reading the output; flag and
// configuration edits against USERVIEW's and CFGVIEW's own saves, and beside
// another writer; command-line texts and usage errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/lockholder.h"
#include "tests/support/run.h"

namespace {

using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::size_t kUserSize = 694;
constexpr std::size_t kFlagsAt = 457;
constexpr std::size_t kConfigSize = 8612;
constexpr std::size_t kBbsNameAt = 1004;
constexpr std::size_t kMenuPathAt = 242;

// Bytes that differ from place to place and record to record, so a stray
// read or write shows; none is a blank, so junk never looks like padding.
std::string Junk(std::size_t n, std::size_t seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(0x21 + (i * 7 + seed * 13) % 90);
  return s;
}

// A text field: length byte, then the text over the junk already there.
void PutText(std::string& rec, std::size_t at, std::string_view text, int length = -1) {
  rec[at] = static_cast<char>(length >= 0 ? length : static_cast<int>(text.size()));
  rec.replace(at + 1, text.size(), text);
}

std::string User(std::size_t seed, std::string_view name, std::string_view real, char sex,
                 std::uint8_t flags, int name_length = -1) {
  std::string r = Junk(kUserSize, seed);
  PutText(r, 0, name, name_length);
  PutText(r, 37, real);
  r[241] = sex;
  r[kFlagsAt] = static_cast<char>(flags);
  return r;
}

// users.dat of the fixture board: a name whose length byte runs 4 past its
// field into the real name, code page 437 letters and box characters,
// bytes 0x00 and 0xFF (drawn as blanks), quotes, commas and backslashes, a
// lower-case m, and a trailing partial record that ends between the sex
// byte and the flags.
std::string FixtureUsers(bool partial = true) {
  std::string f;
  f += User(1, "Sysop", "Tom Baxter", 'M', 0xC0);
  f += User(2, "Zo\x89 \"Q\" Smith", "Zo\x89, Jr.", 'F', 0x03, 40);
  f += User(3, std::string("Null\0Byte\xFF", 10), "\xC4\xC5\xC4 C:\\TG\\", '\0', 0x80);
  f += User(4, "night \x89wl", "Nora Kaplan", 'm', 0x00);
  if (partial) f += User(5, "Half", "Partial", 'M', 0x01).substr(0, 300);
  return f;
}

std::string FixtureConfig() {
  std::string c = Junk(kConfigSize, 7);
  c[0] = 7;  // minor
  c[1] = 3;  // major
  const std::size_t paths[] = {2, 82, 162, 242, 322, 402, 482, 562, 642, 722, 763, 804, 884};
  const char* names[] = {"C:\\TG\\DATA\\",
                         "C:\\TG\\TEXT\\",
                         "C:\\TG\\LANG\\",
                         "C:\\TG\\MENUS\\",
                         "C:\\TG\\LOGS\\",
                         "C:\\TG\\MSGS\\",
                         "C:\\TG\\SEMA\\",
                         "C:\\TG\\ATTACH\\",
                         "C:\\TG\\SWAP\\",
                         "C:\\TG\\ARCS\\",
                         "C:\\TG\\PROTS\\",
                         "C:\\TG\\FILES\\",
                         ""};
  for (std::size_t i = 0; i < 13; ++i) PutText(c, paths[i], names[i]);
  // The archiver path's length byte runs 5 past its 40 characters.
  PutText(c, 722, "C:\\TG\\ARCS\\", 45);
  // The BBS name runs 3 past its 80 characters into the phone field.
  PutText(c, kBbsNameAt, std::string(80, 'N'), 83);
  PutText(c, 1085, "207-555-0142");
  PutText(c, 1106, "Harbour Town, ME");
  PutText(c, 1157, "Sysop");
  return c;
}

std::string FixtureLaston() {
  std::string r = Junk(145, 11);
  const std::uint32_t number = 1842, when = 836490600;
  for (int i = 0; i < 4; ++i) {
    r[static_cast<std::size_t>(i)] = static_cast<char>(number >> (8 * i));
    r[113 + static_cast<std::size_t>(i)] = static_cast<char>(when >> (8 * i));
  }
  PutText(r, 4, "Margaret Hollis");
  PutText(r, 41, "Night Owl");
  PutText(r, 78,
          "Montr\x82"
          "al, QC",
          33);  // runs 2 past its 30 characters
  return r + Junk(145, 12);
}

std::string Vote(std::size_t seed, bool in_use, std::string_view question, std::uint16_t voters,
                 const std::vector<std::pair<std::string, std::uint16_t>>& answers,
                 int answer_count = -1) {
  std::string r = Junk(1174, seed);
  r[0] = in_use ? 1 : 0;
  PutText(r, 1, question);
  r[163] = static_cast<char>(voters & 0xFF);
  r[164] = static_cast<char>(voters >> 8);
  r[165] = static_cast<char>(answer_count >= 0 ? answer_count : static_cast<int>(answers.size()));
  for (std::size_t j = 1; j <= answers.size(); ++j) {
    const std::size_t slot = 166 + 63 * j;
    PutText(r, slot, answers[j - 1].first);
    r[slot + 61] = static_cast<char>(answers[j - 1].second & 0xFF);
    r[slot + 62] = static_cast<char>(answers[j - 1].second >> 8);
  }
  return r;
}

std::string FixtureVoting() {
  std::vector<std::pair<std::string, std::uint16_t>> many;
  for (int j = 1; j <= 15; ++j) many.emplace_back("Answer " + std::to_string(j), j * 100);
  return Vote(21, true, "Modem speed, \"honestly\"?", 41, {{"2400", 6}, {"14400", 17}}) +
         Vote(22, false, "Unused slot", 3, {{"x", 1}}) +
         // 17 answers stored: a record holds 15.
         Vote(23, true, "Caf\x82 or t\x82?", 65535, many, 17);
}

std::string Entry(std::size_t seed, std::uint32_t to, std::string_view text, std::uint8_t flag,
                  std::uint32_t when) {
  std::string r = Junk(165, seed);
  for (int i = 0; i < 4; ++i) {
    r[static_cast<std::size_t>(i)] = static_cast<char>(to >> (8 * i));
    r[161 + static_cast<std::size_t>(i)] = static_cast<char>(when >> (8 * i));
  }
  PutText(r, 4, text);
  r[160] = static_cast<char>(flag);
  return r;
}

std::string FixtureMessages(bool partial = true) {
  std::string f = Entry(31, 1, "Hello, \"sysop\"\x0A", 0, 836490600) +
                  Entry(32, 0, "deleted one", 1, 836476200) +
                  Entry(33, 65536, "\x01 high user \xDB\xDB", 2, 0);
  if (partial) f += Entry(34, 7, "half", 0, 1).substr(0, 100);
  return f;
}

void WriteBoard(const TempDir& dir, bool partial = true) {
  WriteFile(dir / "users.dat", FixtureUsers(partial));
  WriteFile(dir / "Config.tg", FixtureConfig());
  WriteFile(dir / "Laston.dat", FixtureLaston());
  WriteFile(dir / "voting.dat", FixtureVoting());
  WriteFile(dir / "shortmsg.dat", FixtureMessages(partial));
}

RunResult Sysopkit(const TempDir& dir, std::vector<std::string> args,
                   std::map<std::string, std::string> env = {}) {
  RunOptions o;
  o.cwd = dir.path();
  o.args = std::move(args);
  o.env = std::move(env);
  return RunProgram(SYSOPKIT, o);
}

RunResult Shell(const TempDir& dir, const std::string& command) {
  RunOptions o;
  o.cwd = dir.path();
  o.args = {"-o", "pipefail", "-c", command};
  o.inherit_env = true;
  return RunProgram("/bin/bash", o);
}

// Compares with the golden file; SYSOPKIT_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(GOLDEN_DIR) + "/" + name;
  if (std::getenv("SYSOPKIT_UPDATE_GOLDEN") != nullptr) {
    WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(testsupport::FileExists(path)) << path;
  EXPECT_EQ(actual, ReadFile(path)) << "differs from golden/" << name;
}

struct GoldenCase {
  std::vector<std::string> args;
  std::string golden;
};

TEST(SysopkitListings, TextJsonAndCsvOfTheFixtureBoard) {
  const std::vector<GoldenCase> cases = {
      {{"users"}, "users.txt"},
      {{"users", "--json"}, "users.json"},
      {{"users", "--csv"}, "users.csv"},
      {{"users", "show", "2"}, "users-show.txt"},
      {{"users", "show", "NIGHT \xC3\xABWL", "--json"}, "users-show.json"},
      {{"config"}, "config.txt"},
      {{"config", "--json"}, "config.json"},
      {{"lastcaller"}, "lastcaller.txt"},
      {{"lastcaller", "--json"}, "lastcaller.json"},
      {{"votes"}, "votes.txt"},
      {{"votes", "--json"}, "votes.json"},
      {{"votes", "--csv"}, "votes.csv"},
      {{"messages"}, "messages.txt"},
      {{"messages", "--deleted"}, "messages-deleted.txt"},
      {{"messages", "--deleted", "--json"}, "messages.json"},
      {{"messages", "--csv"}, "messages.csv"},
  };
  TempDir dir;
  WriteBoard(dir);
  const auto before = DirectoryContents(dir.path());
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.golden);
    RunResult r = Sysopkit(dir, c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectGolden(c.golden, r.out);
  }
  EXPECT_EQ(DirectoryContents(dir.path()), before) << "a listing changed a file";
}

TEST(SysopkitListings, CountIsTheSummaryOfUserview) {
  TempDir dir;
  WriteBoard(dir, false);
  RunResult text = Sysopkit(dir, {"users", "count"});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  ExpectGolden("users-count.txt", text.out);
  RunResult json = Sysopkit(dir, {"users", "count", "--json"});
  EXPECT_EQ(
      json.out,
      "{\"total\":4,\"male\":1,\"female\":3,\"male-percent\":25.00,\"female-percent\":75.00}\n");
  // A partial record fails the count as it fails the summary.
  WriteBoard(dir, true);
  RunResult partial = Sysopkit(dir, {"users", "count"});
  EXPECT_EQ(partial.exit_code, 100);
  EXPECT_EQ(partial.err,
            testsupport::WithDir(
                "sysopkit: cannot read DIR/users.dat: disk read error (DOS error 100)\n", dir));
}

TEST(SysopkitListings, RunsInTheDirectoryOfDashCAndFindsNamesInAnyCase) {
  TempDir dir;
  WriteFile(dir / "USERS.DAT", FixtureUsers(false));
  TempDir elsewhere;
  // The directory as a DOS name: a drive letter, backslashes, another case.
  std::string dos = "C:" + dir.path();
  for (char& c : dos) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  for (const std::string& where : {dir.path(), dos}) {
    SCOPED_TRACE(where);
    RunResult r = Sysopkit(elsewhere, {"-C", where, "users", "--csv"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\r\n4,night \xC3\xABwl,Nora Kaplan,m,"), std::string::npos) << r.out;
  }
  RunResult missing = Sysopkit(elsewhere, {"-C" + dos + "\\nope", "users"});
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_EQ(
      missing.err,
      testsupport::WithDir("sysopkit: cannot enter DIR/nope: path not found (DOS error 3)\n", dir));
  RunResult no_file = Sysopkit(elsewhere, {"votes"});
  EXPECT_EQ(no_file.exit_code, 2);
  EXPECT_EQ(no_file.err,
            testsupport::WithDir(
                "sysopkit: cannot open DIR/voting.dat: file not found (DOS error 2)\n", elsewhere));
}

// Every JSON document the commands write, checked against its installed
// schema by a real validator.
TEST(SysopkitJson, EveryDocumentMatchesItsSchema) {
  struct Case {
    std::vector<std::string> args;
    std::string schema;
  };
  const std::vector<Case> cases = {
      {{"users", "--json"}, "users"},
      {{"users", "show", "1", "--json"}, "users"},
      {{"users", "flags", "4", "+deleted", "--json"}, "users"},
      {{"config", "--json"}, "config"},
      {{"config", "set", "bbs-name=Caf\xC3\xA9", "--json"}, "config"},
      {{"lastcaller", "--json"}, "lastcaller"},
      {{"votes", "--json"}, "votes"},
      {{"messages", "--json"}, "messages"},
      {{"messages", "--deleted", "--json"}, "messages"},
  };
  TempDir dir;
  WriteBoard(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = Sysopkit(dir, c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    WriteFile(dir / "doc.json", r.out);
    RunResult v = Shell(dir, std::string("python3 ") + VALIDATE_SCHEMA + " " + SCHEMA_DIR + "/" +
                                 c.schema + ".schema.json doc.json");
    if (v.exit_code == 77) GTEST_SKIP() << v.out;
    EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
  }
  TempDir counted;
  WriteBoard(counted, false);
  RunResult r = Sysopkit(counted, {"users", "count", "--json"});
  WriteFile(counted / "doc.json", r.out);
  RunResult v = Shell(counted, std::string("python3 ") + VALIDATE_SCHEMA + " " + SCHEMA_DIR +
                                   "/users-count.schema.json doc.json");
  EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
}

TEST(SysopkitJson, JqReadsTheDocuments) {
  if (Shell(TempDir{}, "command -v jq").exit_code != 0) GTEST_SKIP() << "jq is not installed";
  TempDir dir;
  WriteBoard(dir);
  const std::string s = std::string("'") + SYSOPKIT + "'";
  struct Case {
    std::string pipeline;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {s + " users --json | jq -r '.users[] | select(.flags.\"alert-sysop-on-logon\") | .number'",
       "1\n3\n"},
      {s + " users --json | jq -r '.users[2].\"user-name-hex\"'", "4e756c6c0042797465ff\n"},
      {s + " users --json | jq -r '.users[1].\"real-name\"'", "Zoë, Jr.\n"},
      {s + " users --json | jq -c '.users[4] | [.whole, .\"status-flags\", .sex]'",
       "[false,null,\"M\"]\n"},
      {s + " votes --json | jq -r '.questions[] | \"\\(.letter) \\(.answers | length)\"'",
       "A 2\nC 15\n"},
      {s + " messages --json | jq -r '[.messages[].recipient] | @csv'", "1,65536,7\n"},
      {s + " lastcaller --json | jq -r '.location'", "Montréal, QC]dkry&-4;BIPW^elsz'.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipeline);
    RunResult r = Shell(dir, c.pipeline);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

RunResult Interactive(const std::string& program, const TempDir& dir, const std::string& keys) {
  RunOptions o;
  o.cwd = dir.path();
  o.keys = keys;
  return RunProgram(program, o);
}

// The same change made by `users flags` and by USERVIEW's editor on two
// copies of one board leaves the two files byte for byte the same, and only
// the flag byte of that user differs from before.
TEST(SysopkitEdits, UsersFlagsWritesWhatUserviewSaves) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string keys;  // USERVIEW: to the user, edit, toggles, save, quit
    std::size_t record;
    std::uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"set one flag by number", {"1", "+locked-out"}, "B|e|A|Q|Y|Q|Q", 0, 0xC1},
      {"clear two and set one",
       {"2", "-locked-out", "-deleted", "+alert-sysop-on-logon"},
       "B|]|e|A|E|H|Q|Y|Q|Q",
       1,
       0x80},
      {"every flag, the user by name in another case",
       {"NIGHT \x89wl", "+locked-out", "+deleted", "+trapping-activity",
        "+trapping-to-separate-file", "+auto-chat-trapping", "+separate-chat-file",
        "+separate-sysop-log", "+alert-sysop-on-logon"},
       "B|]|]|]|e|A|B|C|D|E|F|G|H|Q|Y|Q|Q",
       3,
       0xFF},
      {"setting a flag that is set changes nothing",
       {"1", "+alert-sysop-on-logon"},
       "B|e|Q|Y|Q|Q",
       0,
       0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir ours, theirs;
    // Names given in code page 437 bytes here are typed as UTF-8.
    std::vector<std::string> args = {"users", "flags"};
    for (const std::string& a : c.args) {
      std::string utf8;
      for (char ch : a) utf8 += ch == '\x89' ? std::string("\xC3\xAB") : std::string(1, ch);
      args.push_back(utf8);
    }
    WriteFile(ours / "users.dat", FixtureUsers(false));
    WriteFile(theirs / "users.dat", FixtureUsers(false));
    RunResult r = Sysopkit(ours, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    RunResult u = Interactive(USERVIEW, theirs, c.keys);
    EXPECT_EQ(u.exit_code, 0) << u.err;
    EXPECT_EQ(ReadFile(ours / "users.dat"), ReadFile(theirs / "users.dat"));
    std::string expected = FixtureUsers(false);
    expected[c.record * kUserSize + kFlagsAt] = static_cast<char>(c.expected);
    EXPECT_EQ(ReadFile(ours / "users.dat"), expected);
    EXPECT_NE(r.out.find(std::to_string(c.expected)), std::string::npos) << r.out;
  }
}

TEST(SysopkitEdits, ConfigSetWritesWhatCfgviewSaves) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string keys;
  };
  const std::string long_name(100, 'L'), long_path(100, 'P');
  const std::vector<Case> cases = {
      {"a short name over a long one", {"bbs-name=XY"}, "A|XY\\r|C|Y|Q"},
      {"a name of 100 characters", {"bbs-name=" + long_name}, "A|" + long_name + "\\r|C|Y|Q"},
      {"a menu path of 100 characters", {"menu-path=" + long_path}, "B|" + long_path + "\\r|C|Y|Q"},
      {"both", {"menu-path=E:\\M", "bbs-name=Two"}, "A|Two\\r|B|E:\\\\M\\r|C|Y|Q"},
      {"an empty name", {"bbs-name="}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir ours, theirs;
    WriteFile(ours / "Config.tg", FixtureConfig() + "tail");
    WriteFile(theirs / "Config.tg", FixtureConfig() + "tail");
    std::vector<std::string> args = {"config", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Sysopkit(ours, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (c.keys.empty()) {
      // CFGVIEW cannot store an empty name (Enter keeps the old one).
      std::string expected = FixtureConfig() + "tail";
      expected[kBbsNameAt] = 0;
      EXPECT_EQ(ReadFile(ours / "Config.tg"), expected);
      continue;
    }
    RunResult v = Interactive(CFGVIEW, theirs, c.keys);
    EXPECT_EQ(v.exit_code, 0) << v.err;
    EXPECT_EQ(ReadFile(ours / "Config.tg"), ReadFile(theirs / "Config.tg"));
    EXPECT_NE(ReadFile(ours / "Config.tg"), FixtureConfig() + "tail");
  }
}

// Runs `write_once(fd, round)` over and over in another process, for as
// long as `work` runs; `fd` is the file held open for writing throughout,
// or -1 when not `hold_open`.
void WhileAnotherProcessWrites(const std::string& path,
                               const std::function<void(int fd, unsigned round)>& write_once,
                               const std::function<void()>& work, bool hold_open = true) {
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(stop[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    const int fd = hold_open ? ::open(path.c_str(), O_RDWR) : -1;
    char c;
    for (unsigned round = 0; ::read(stop[0], &c, 1) != 0; ++round) write_once(fd, round);
    ::_exit(0);
  }
  ::close(stop[0]);
  work();
  ::close(stop[1]);
  int status = -1;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
}

// Another process rewrites the rest of the user's record and other bits
// of its flag byte over and over, taking the byte lock as the host's flag
// writes do, while sysopkit sets and clears flags: every change of both
// writers survives.
TEST(SysopkitEdits, UsersFlagsKeepsWhatAnotherWriterChangesMeanwhile) {
  TempDir dir;
  WriteFile(dir / "users.dat", FixtureUsers(false));
  const std::string path = dir / "users.dat";
  const std::string host = Junk(kUserSize, 99);
  WhileAnotherProcessWrites(
      path,
      [&](int fd, unsigned i) {
        ::pwrite(fd, host.data(), kFlagsAt, kUserSize);
        ::pwrite(fd, host.data() + kFlagsAt + 1, kUserSize - kFlagsAt - 1,
                 kUserSize + kFlagsAt + 1);
        // The host's own flag: bit 2, toggled under the byte lock.
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        lk.l_start = kUserSize + kFlagsAt;
        lk.l_len = 1;
        if (::fcntl(fd, F_SETLKW, &lk) != 0) return;
        unsigned char b = 0;
        ::pread(fd, &b, 1, kUserSize + kFlagsAt);
        b = static_cast<unsigned char>((b & ~0x04) | ((i & 1) ? 0x04 : 0));
        ::pwrite(fd, &b, 1, kUserSize + kFlagsAt);
        lk.l_type = F_UNLCK;
        ::fcntl(fd, F_SETLK, &lk);
      },
      [&] {
        for (int round = 0; round < 20; ++round) {
          RunResult r = Sysopkit(dir, {"users", "flags", "2",
                                       round % 2 ? "-separate-sysop-log" : "+separate-sysop-log",
                                       "+trapping-to-separate-file"});
          ASSERT_EQ(r.exit_code, 0) << r.err;
        }
      });
  const std::string now = ReadFile(path);
  EXPECT_EQ(now.substr(kUserSize, kFlagsAt), host.substr(0, kFlagsAt));
  EXPECT_EQ(now.substr(kUserSize + kFlagsAt + 1, kUserSize - kFlagsAt - 1),
            host.substr(kFlagsAt + 1));
  const auto flags = static_cast<std::uint8_t>(now[kUserSize + kFlagsAt]);
  // Ours: 0x08 set, 0x40 cleared last; the host's 0x04 as it last left it;
  // the user's own 0x03 untouched.
  EXPECT_EQ(flags & ~0x04, 0x03 | 0x08);
  EXPECT_EQ(now.substr(0, kUserSize), FixtureUsers(false).substr(0, kUserSize));
  EXPECT_EQ(now.substr(2 * kUserSize), FixtureUsers(false).substr(2 * kUserSize));
}

// The host rewrites the phone number and its own bytes over and over while
// config set stores new names: each keeps what the other wrote.
TEST(SysopkitEdits, ConfigSetKeepsWhatAnotherWriterChangesMeanwhile) {
  TempDir dir;
  WriteFile(dir / "Config.tg", FixtureConfig());
  const std::string path = dir / "Config.tg";
  const std::string host = Junk(kConfigSize, 77);
  constexpr std::size_t kPhoneAt = 1085, kHostAt = 1200;
  WhileAnotherProcessWrites(
      path,
      [&](int fd, unsigned) {
        ::pwrite(fd, host.data() + kPhoneAt, 21, kPhoneAt);
        ::pwrite(fd, host.data() + kHostAt, kConfigSize - kHostAt, kHostAt);
      },
      [&] {
        for (int round = 0; round < 10; ++round) {
          RunResult r = Sysopkit(dir, {"config", "set", "bbs-name=Round " + std::to_string(round)});
          ASSERT_EQ(r.exit_code, 0) << r.err;
        }
      });
  const std::string now = ReadFile(path);
  EXPECT_EQ(now.substr(kBbsNameAt, 8), "\x07Round 9");
  EXPECT_EQ(now.substr(kPhoneAt, 21), host.substr(kPhoneAt, 21));
  EXPECT_EQ(now.substr(kHostAt), host.substr(kHostAt));
  EXPECT_EQ(now.substr(0, kBbsNameAt), FixtureConfig().substr(0, kBbsNameAt));
}

TEST(SysopkitEdits, ALockHeldElsewhereFailsWith33AndWritesNothing) {
  struct Case {
    std::string file;
    off_t start, length;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"users.dat", kUserSize + kFlagsAt, 1, {"users", "flags", "2", "+deleted", "-deleted"}},
      {"Config.tg", 1000, 100, {"config", "set", "bbs-name=Locked"}},
      {"shortmsg.dat", 0, 0, {"pack"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    WriteBoard(dir, false);
    const auto before = DirectoryContents(dir.path());
    testsupport::LockHolder holder(dir / c.file, F_SETLK, c.start, c.length);
    ASSERT_TRUE(holder.holding());
    RunResult r = Sysopkit(dir, c.args);
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(r.exit_code, 33) << r.err;
    EXPECT_NE(r.err.find("lock violation (DOS error 33)"), std::string::npos) << r.err;
    EXPECT_EQ(DirectoryContents(dir.path()), before);
  }
}

// Texts and choices the command line gets wrong change no file.
TEST(SysopkitEdits, RefusedInputsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"config", "set",
        "bbs-name=Price \xE2\x82\xAC"
        "5"},
       1,
       "sysopkit: bbs-name: U+20AC '\xE2\x82\xAC' has no code page 437 byte; nothing was "
       "written\n"},
      {{"config", "set", "menu-path=ok", "bbs-name=\xFF"},
       1,
       "sysopkit: bbs-name: the byte 0xff at position 1 is not UTF-8; nothing was written\n"},
      {{"config", "set", "sysop=x"},
       1,
       "sysopkit: config set takes bbs-name=TEXT and menu-path=TEXT, not 'sysop=x' (sysopkit help "
       "shows the usage)\n"},
      {{"users", "flags", "2", "+nonsense"},
       1,
       "sysopkit: unknown flag 'nonsense' (sysopkit help shows the usage)\n"},
      {{"users", "flags", "9", "+deleted"}, 1, "sysopkit: no user 9\n"},
      {{"users", "flags", "Dup", "+deleted"},
       1,
       "sysopkit: 'Dup' names 2 users: 5, 6; give the number\n"},
      {{"users", "flags", "\xE2\x98\x83", "+deleted"},
       1,
       "sysopkit: the user name: U+2603 '\xE2\x98\x83' has no code page 437 byte\n"},
      {{"users", "--json", "--csv"},
       1,
       "sysopkit: --json and --csv cannot be given together (sysopkit help shows the usage)\n"},
      {{"lastcaller", "--csv"},
       1,
       "sysopkit: this command has no --csv (sysopkit help shows the usage)\n"},
      {{"frobnicate"},
       1,
       "sysopkit: unknown command 'frobnicate' (sysopkit help shows the usage)\n"},
      {{}, 1, "sysopkit: no command given (sysopkit help shows the usage)\n"},
      {{"messages", "--all"},
       1,
       "sysopkit: unknown option '--all' (sysopkit help shows the usage)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    TempDir dir;
    WriteBoard(dir, false);
    WriteFile(dir / "users.dat",
              FixtureUsers(false) + User(5, "dup", "A", 'M', 0) + User(6, "DUP", "B", 'M', 0));
    const auto before = DirectoryContents(dir.path());
    RunResult r = Sysopkit(dir, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(DirectoryContents(dir.path()), before);
  }
}

TEST(SysopkitHelp, EachCommandHasItsHelp) {
  TempDir dir;
  for (const char* command :
       {"users", "config", "lastcaller", "votes", "messages", "pack", "check", "help"}) {
    RunResult r = Sysopkit(dir, {"help", command});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind(std::string("Usage: sysopkit [-C DIR] ") + command, 0), 0u) << r.out;
    // --help or -h after the command, also among its other words and with a
    // directory that is not there, is the same help.
    for (const std::vector<std::string>& asked :
         std::vector<std::vector<std::string>>{{command, "--help"},
                                               {command, "-h"},
                                               {"-C", dir / "nope", command, "--json", "--help"}}) {
      SCOPED_TRACE(asked.back() + " " + command);
      RunResult same = Sysopkit(dir, asked);
      EXPECT_EQ(same.exit_code, 0);
      EXPECT_EQ(same.err, "");
      EXPECT_EQ(same.out, r.out);
    }
  }
  RunResult all = Sysopkit(dir, {"help"});
  EXPECT_EQ(all.out.rfind("Usage: sysopkit", 0), 0u);
  EXPECT_EQ(DirectoryContents(dir.path()).size(), 0u);
}

// A board without faults: every text within its field.
void WriteCleanBoard(const TempDir& dir) {
  WriteFile(dir / "users.dat", User(1, "Sysop", "Tom", 'M', 0) + User(2, "Owl", "Nora", 'F', 1));
  std::string config = FixtureConfig();
  PutText(config, 722, "C:\\TG\\ARCS\\");
  PutText(config, kBbsNameAt, "Clean Board");
  WriteFile(dir / "Config.tg", config);
  std::string laston = FixtureLaston();
  PutText(laston, 78, "Duluth");
  WriteFile(dir / "Laston.dat", laston);
  WriteFile(dir / "voting.dat", Vote(1, true, "Yes?", 2, {{"Yes", 1}, {"No", 1}}));
  WriteFile(dir / "shortmsg.dat", FixtureMessages(false));
}

// "FILE KIND" of each finding of a check document, read by jq in a
// directory of its own.
std::set<std::string> FindingKinds(const std::string& json_out) {
  TempDir scratch;
  WriteFile(scratch / "check.json", json_out);
  RunResult r = Shell(scratch, "jq -r '.findings[] | \"\\(.file) \\(.finding)\"' check.json");
  std::set<std::string> kinds;
  std::size_t at = 0;
  while (at < r.out.size()) {
    const std::size_t end = r.out.find('\n', at);
    kinds.insert(r.out.substr(at, end - at));
    at = end + 1;
  }
  return kinds;
}

// Each damage a board can suffer, the finding check names for it and the
// exit code; and check changes no file.
TEST(SysopkitCheck, NamesEachDamageOfTheBoard) {
  if (Shell(TempDir{}, "command -v jq").exit_code != 0) GTEST_SKIP() << "jq is not installed";
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> damage;
    std::set<std::string> findings;
    int exit_code;
  };
  const auto path = [](const TempDir& d, const char* name) { return d / name; };
  const std::vector<Case> cases = {
      {"a clean board", [](const TempDir&) {}, {}, 0},
      {"missing files",
       [&](const TempDir& d) {
         ::unlink(path(d, "users.dat").c_str());
         ::unlink(path(d, "Laston.dat").c_str());
       },
       {"users.dat missing", "Laston.dat missing"},
       1},
      {"a symbolic link and a second name",
       [&](const TempDir& d) {
         ::rename(path(d, "users.dat").c_str(), path(d, "real.dat").c_str());
         ::symlink("real.dat", path(d, "users.dat").c_str());
         ::link(path(d, "voting.dat").c_str(), path(d, "votes.bak").c_str());
       },
       {"users.dat link", "voting.dat link"},
       1},
      {"a FIFO and a directory",
       [&](const TempDir& d) {
         ::unlink(path(d, "voting.dat").c_str());
         ::mkfifo(path(d, "voting.dat").c_str(), 0644);
         ::unlink(path(d, "Config.tg").c_str());
         ::mkdir(path(d, "Config.tg").c_str(), 0755);
       },
       {"voting.dat not-regular", "Config.tg not-regular"},
       1},
      {"read-only",
       [&](const TempDir& d) { ::chmod(path(d, "shortmsg.dat").c_str(), 0444); },
       {"shortmsg.dat read-only"},
       1},
      {"partial and short records",
       [&](const TempDir& d) {
         WriteFile(d / "users.dat", User(1, "Sysop", "Tom", 'M', 0) + std::string(10, 'x'));
         WriteFile(d / "shortmsg.dat", FixtureMessages(true));
         WriteFile(d / "Config.tg", FixtureConfig().substr(0, 8000));
         WriteFile(d / "Laston.dat", "");
       },
       {"users.dat partial-record", "shortmsg.dat partial-record", "Config.tg short-record",
        "Laston.dat short-record"},
       1},
      {"length bytes past their fields",
       [&](const TempDir& d) {
         WriteFile(d / "users.dat", FixtureUsers(false));
         WriteFile(d / "Config.tg", FixtureConfig());
         WriteFile(d / "Laston.dat", FixtureLaston());
         WriteFile(d / "voting.dat", FixtureVoting());
       },
       {"users.dat length-beyond-field", "Config.tg length-beyond-field",
        "Laston.dat length-beyond-field", "voting.dat answer-count-beyond-record"},
       1},
      {"more records than the programs count",
       [&](const TempDir& d) {
         std::string many;
         for (int i = 0; i < 32768; ++i) many += Entry(1, 5, "x", 0, 1);
         WriteFile(d / "shortmsg.dat", many);
       },
       {"shortmsg.dat too-many-records"},
       1},
      {"a temporary an interrupted run left",
       [&](const TempDir& d) { WriteFile(d / ".laston.msg.sysopkit-AbC123", "half a bulletin"); },
       {".laston.msg.sysopkit-AbC123 temporary-left"},
       1},
      {"leftovers of a pack",
       [&](const TempDir& d) {
         WriteFile(d / "shortmsg.new", "");
         WriteFile(d / "shortmsg.bak", FixtureMessages(false));
       },
       {"shortmsg.new stale-packed-file", "shortmsg.bak backup-exists"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteCleanBoard(dir);
    c.damage(dir);
    const auto before = DirectoryContents(dir.path());
    RunResult text = Sysopkit(dir, {"check"});
    RunResult json = Sysopkit(dir, {"check", "--json"});
    EXPECT_EQ(text.exit_code, c.exit_code) << text.out << text.err;
    EXPECT_EQ(json.exit_code, c.exit_code);
    EXPECT_EQ(FindingKinds(json.out), c.findings) << json.out;
    // One finding a line, as many as the document holds.
    std::size_t lines = 0, entries = 0;
    for (char ch : text.out) lines += ch == '\n';
    for (std::size_t at = 0; (at = json.out.find("\"finding\":", at)) != std::string::npos; ++at)
      ++entries;
    EXPECT_EQ(lines, c.findings.empty() ? 1u : entries) << text.out;
    if (c.findings.empty()) {
      EXPECT_EQ(text.out, "no findings\n");
    }
    EXPECT_EQ(DirectoryContents(dir.path()), before);
    TempDir scratch;
    WriteFile(scratch / "check.json", json.out);
    RunResult v = Shell(scratch, std::string("python3 ") + VALIDATE_SCHEMA + " " + SCHEMA_DIR +
                                     "/check.schema.json check.json");
    EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
  }
}

// A temporary whose writer still holds its lock is at work, not left over.
TEST(SysopkitCheck, ATemporaryAWriterHoldsIsNoFinding) {
  TempDir dir;
  WriteCleanBoard(dir);
  WriteFile(dir / ".VoteA.msg.sysopkit-Q1w2E3", "being written");
  testsupport::LockHolder holder(dir / ".VoteA.msg.sysopkit-Q1w2E3", F_OFD_SETLK, 0, 0);
  ASSERT_TRUE(holder.holding());
  RunResult r = Sysopkit(dir, {"check"});
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "no findings\n");
}

// Every kind of lock the programs wait for is a finding: a record lock
// (its holder named), an open-file lock (the system does not say whose)
// and a flock of the whole file (its holder named from /proc/locks).
TEST(SysopkitCheck, ALockHeldNowIsAFindingWithItsHolderWhereTheSystemSays) {
  struct Case {
    const char* what;
    int command;
    bool named;
  };
  const Case cases[] = {
      {"record lock", F_SETLK, true},
      {"open-file lock", F_OFD_SETLK, false},
      {"flock", testsupport::LockHolder::kFlock, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteCleanBoard(dir);
    testsupport::LockHolder holder(dir / "users.dat", c.command, 0, 0);
    ASSERT_TRUE(holder.holding());
    RunResult r = Sysopkit(dir, {"check", "--json"});
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const std::string finding = "\"file\":\"users.dat\",\"finding\":\"locked\"";
    EXPECT_NE(r.out.find(finding + (c.named ? ",\"pid\":" : ",\"message\":")), std::string::npos)
        << r.out;
  }
}

// A board file the directory's owner cannot write, as after a program ran
// as root and made it anew: only root can set this up.
TEST(SysopkitCheck, AFileTheBoardsUserCannotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory another owner";
  TempDir dir;
  WriteCleanBoard(dir);
  ASSERT_EQ(::chown(dir.path().c_str(), 12345, 12345), 0);
  RunResult r = Sysopkit(dir, {"check"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("users.dat: belongs to uid 0"), std::string::npos) << r.out;
  ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
}

// `pack` against SMPACK answering Y on copies of the same board: the same
// files, but that by default no note is added when nothing was removed;
// and the same failures.
TEST(SysopkitPack, LeavesTheFilesSmpackLeaves) {
  const std::string some = FixtureMessages(false);
  const std::string none = Entry(1, 5, "kept", 0, 10) + Entry(2, 6, "kept too", 0, 20);
  const std::string all = Entry(1, 0, "gone", 0, 10) + Entry(2, 0, "gone too", 0, 20);
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    bool same_as_smpack;  // otherwise: shortmsg.dat as it was
    int exit_code;
    std::string summary;
  };
  const std::vector<Case> cases = {
      {"some deleted", {{"shortmsg.dat", some}}, {}, true, 0, "total 3 removed 1 kept 2\n"},
      {"some deleted, note always",
       {{"shortmsg.dat", some}},
       {"--note=always"},
       true,
       0,
       "total 3 removed 1 kept 2\n"},
      {"none deleted: no note",
       {{"shortmsg.dat", none}},
       {},
       false,
       0,
       "total 2 removed 0 kept 2\n"},
      {"none deleted, note always",
       {{"shortmsg.dat", none}},
       {"--note=always"},
       true,
       0,
       "total 2 removed 0 kept 2\n"},
      {"all deleted", {{"shortmsg.dat", all}}, {}, true, 0, "total 2 removed 2 kept 0\n"},
      {"an empty file, note always",
       {{"shortmsg.dat", ""}},
       {"--note=always"},
       true,
       0,
       "total 0 removed 0 kept 0\n"},
      {"a stale shortmsg.new",
       {{"shortmsg.dat", some}, {"shortmsg.new", "stale"}},
       {},
       true,
       0,
       "total 3 removed 1 kept 2\n"},
      {"an old backup", {{"shortmsg.dat", some}, {"shortmsg.bak", "old"}}, {}, true, 5, ""},
      {"a partial entry", {{"shortmsg.dat", FixtureMessages(true)}}, {}, true, 100, ""},
      {"no shortmsg.dat", {}, {}, true, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir ours, theirs;
    for (const auto& [name, bytes] : c.files) {
      WriteFile(ours / name, bytes);
      WriteFile(theirs / name, bytes);
    }
    std::vector<std::string> args = {"pack"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Sysopkit(ours, args);
    RunResult p = Interactive(SMPACK, theirs, "Y");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(p.exit_code, c.exit_code) << p.err;
    EXPECT_EQ(r.out, c.summary);
    if (c.same_as_smpack) {
      EXPECT_EQ(DirectoryContents(ours.path()), DirectoryContents(theirs.path()));
    } else {
      EXPECT_EQ(DirectoryContents(ours.path()), c.files);
    }
    if (c.exit_code != 0) {
      // The same failure line, but for the program's name and directory.
      const auto plain = [](std::string line, const TempDir& d) {
        for (std::size_t at; (at = line.find(d.path())) != std::string::npos;)
          line.replace(at, d.path().size(), "DIR");
        return line.substr(line.find(':'));
      };
      EXPECT_EQ(plain(r.err, ours), plain(p.err, theirs));
    }
  }
}

// A host appends entries as fast as it can, opening the file by name for
// each as the host does, while `pack` runs: every entry it wrote is there
// once, after the packed ones, with the one note among them. (Entries that
// reach the old file in the moment of the replacement, however late the
// host gets to write them, may be carried over after those it has meanwhile
// written to the new one.)
TEST(SysopkitPack, EveryEntryAppendedDuringThePackSurvives) {
  std::string data;
  for (std::uint32_t i = 0; i < 6000; ++i) data += Entry(i, i % 3 == 0 ? 0 : i + 1, "entry", 0, i);
  std::string packed;
  for (std::size_t at = 0; at < data.size(); at += 165)
    if (data.compare(at, 4, std::string(4, '\0')) != 0) packed += data.substr(at, 165);
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempDir dir;
    WriteFile(dir / "shortmsg.dat", data);
    const std::string path = dir / "shortmsg.dat";
    WhileAnotherProcessWrites(
        path,
        [&](int, unsigned round) {
          const std::string entry = Entry(7, 100000 + round, "from the host", 0, round);
          const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
          if (fd >= 0 && ::write(fd, entry.data(), entry.size()) != 165) ::_exit(1);
          ::close(fd);
        },
        [&] {
          RunResult r = Sysopkit(dir, {"pack"});
          ASSERT_EQ(r.exit_code, 0) << r.err;
        },
        false);
    const std::string dat = ReadFile(path);
    ASSERT_EQ(dat.compare(0, packed.size(), packed), 0) << "packed entries changed";
    ASSERT_EQ(dat.size() % 165, 0u);
    std::vector<int> seen;
    int notes = 0;
    for (std::size_t at = packed.size(); at < dat.size(); at += 165) {
      const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(dat[at + i]); };
      const std::uint32_t to = std::uint32_t{byte(0)} | std::uint32_t{byte(1)} << 8 |
                               std::uint32_t{byte(2)} << 16 | std::uint32_t{byte(3)} << 24;
      if (to == 1) {
        ++notes;
        continue;
      }
      ASSERT_GE(to, 100000u) << "an entry nobody wrote at " << at;
      if (seen.size() <= to - 100000) seen.resize(to - 100000 + 1);
      ++seen[to - 100000];
    }
    EXPECT_EQ(notes, 1);
    for (std::size_t n = 0; n < seen.size(); ++n)
      EXPECT_EQ(seen[n], 1) << "host entry " << n << (seen[n] ? " twice" : " lost");
    EXPECT_EQ(ReadFile(dir / "shortmsg.bak").compare(0, data.size(), data), 0);
  }
}

// The dry run counts, changes nothing and exits as the pack would: an old
// backup stops a pack that removes some entries, not one that removes none
// or all of them, nor a second name of shortmsg.dat that the pack repairs.
TEST(SysopkitPack, DryRunCountsAndChangesNothing) {
  const std::string some = FixtureMessages(false);
  const std::string none = Entry(1, 5, "kept", 0, 10);
  const std::string all = Entry(1, 0, "gone", 0, 10);
  struct Case {
    std::string what;
    std::string messages;
    std::string backup;  // name of an old backup, "" for none
    bool backup_is_second_name;
    int exit_code;
    std::string summary;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"no backup", some, "", false, 0, "total 3 removed 1 kept 2\n", ""},
      {"an old backup", some, "SHORTMSG.BAK", false, 5, "total 3 removed 1 kept 2\n",
       "sysopkit: a pack would fail to rename DIR/shortmsg.dat to DIR/shortmsg.bak: "
       "DIR/SHORTMSG.BAK already exists (DOS error 5)\n"},
      {"an old backup, none deleted", none, "shortmsg.bak", false, 0, "total 1 removed 0 kept 1\n",
       ""},
      {"an old backup, all deleted", all, "shortmsg.bak", false, 0, "total 1 removed 1 kept 0\n",
       ""},
      {"a second name left by a pack", some, "shortmsg.bak", true, 0, "total 3 removed 1 kept 2\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, packed;
    for (const TempDir* d : {&dir, &packed}) {
      WriteFile(*d / "shortmsg.dat", c.messages);
      if (c.backup.empty()) continue;
      if (c.backup_is_second_name) {
        ASSERT_EQ(::link((*d / "shortmsg.dat").c_str(), (*d / c.backup).c_str()), 0);
      } else {
        WriteFile(*d / c.backup, "old");
      }
    }
    const auto before = DirectoryContents(dir.path());
    RunResult r = Sysopkit(dir, {"pack", "--dry-run"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.summary);
    EXPECT_EQ(r.err, testsupport::WithDir(c.err, dir));
    EXPECT_EQ(DirectoryContents(dir.path()), before);
    RunResult real = Sysopkit(packed, {"pack"});
    EXPECT_EQ(real.exit_code, c.exit_code) << real.err;
  }
  TempDir dir;
  RunResult bad = Sysopkit(dir, {"pack", "--note=never"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(
      bad.err,
      "sysopkit: --note takes removed or always, not 'never' (sysopkit help shows the usage)\n");
}

// The installed completion, sourced into bash and asked as the shell asks.
TEST(SysopkitShell, BashCompletesCommandsFlagsAndOptions) {
  struct Case {
    std::string line;  // the words typed, the last one being completed
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"sysopkit us", "users"},
      {"sysopkit -C /tmp me", "messages"},
      {"sysopkit users fl", "flags"},
      {"sysopkit users flags 3 +loc", "+locked-out"},
      {"sysopkit users flags 3 -alert", "-alert-sysop-on-logon"},
      {"sysopkit config set bbs", "bbs-name="},
      {"sysopkit pack --note=al", "--note=always"},
      {"sysopkit help ch", "check"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult r = Shell(dir, std::string("source ") + COMPLETION + "; COMP_WORDS=(" + c.line +
                                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _sysopkit; "
                                 "printf '%s\\n' \"${COMPREPLY[@]}\"");
    EXPECT_EQ(r.out, c.expected + "\n") << r.err;
  }
}

// Headings are bold on a terminal, never in a pipe or with NO_COLOR.
TEST(SysopkitShell, ColourOnlyOnATerminalWithoutNoColor) {
  if (Shell(TempDir{}, "command -v script").exit_code != 0) GTEST_SKIP() << "no script(1)";
  TempDir dir;
  WriteBoard(dir, false);
  const std::string run = std::string("'") + SYSOPKIT + "' lastcaller";
  RunResult tty = Shell(dir, "env -u NO_COLOR script -qec \"" + run + "\" /dev/null");
  EXPECT_NE(tty.out.find("\x1b[1mField"), std::string::npos) << tty.out;
  RunResult no_colour = Shell(dir, "NO_COLOR=1 script -qec \"" + run + "\" /dev/null");
  EXPECT_EQ(no_colour.out.find('\x1b'), std::string::npos) << no_colour.out;
  RunResult piped = Shell(dir, run + " | cat");
  EXPECT_EQ(piped.out.rfind("Field", 0), 0u) << piped.out;
}

}  // namespace
