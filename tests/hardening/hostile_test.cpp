// The board directory as callers' uploads and other tools may leave it: a
// bulletin or data file name that is a symbolic link to a file elsewhere, a
// dangling link, a second hard link of users.dat, a FIFO or a directory.
// Each program refuses at once with its error, never hangs, and leaves the
// thing under the name and whatever it points to as they were. And a
// bulletin that root replaces keeps the board owner's owner, group and mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/hardening/boards.h"
#include "tests/support/run.h"

namespace {

using hardening::Job;
using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

enum class Kind { kSymlink, kDangling, kHardLink, kFifo, kDirectory };

struct Target {
  const char* program;
  Job (*job)();
  const char* name;  // the name made hostile
  bool bulletin;     // written (replaced) rather than opened in place
};

const Target kTargets[] = {
    {"Callbul", hardening::Callbul, "laston.msg", true},
    {"Votebul", hardening::Votebul, "VoteA.msg", true},
    {"Callbul", hardening::Callbul, "Laston.dat", false},
    {"Votebul", hardening::Votebul, "voting.dat", false},
    {"Userview", hardening::Userview, "users.dat", false},
    {"Cfgview", hardening::Cfgview, "Config.tg", false},
};

struct HostileKind {
  Kind kind;
  const char* what;
};

const HostileKind kKinds[] = {
    {Kind::kSymlink, "symbolic link to a file outside the board"},
    {Kind::kDangling, "dangling symbolic link"},
    {Kind::kHardLink, "hard link to users.dat"},
    {Kind::kFifo, "FIFO"},
    {Kind::kDirectory, "directory"},
};

// A bulletin name of any kind is refused as access denied; a data file that
// is not a regular file at all counts as missing, like a read.
int ExpectedError(const Target& t, Kind k) {
  if (!t.bulletin && k == Kind::kFifo) return 2;
  return 5;
}

std::size_t Entries(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(HostileNames, AreRefusedAtOnceAndLeftAsTheyWere) {
  for (const Target& t : kTargets) {
    for (const HostileKind& k : kKinds) {
      SCOPED_TRACE(std::string(t.program) + ", " + t.name + " as " + k.what);
      TempDir root;
      const std::string board = root / "board";
      ASSERT_EQ(::mkdir(board.c_str(), 0755), 0);
      WriteFile(root / "outside", "precious");
      const Job job = t.job();
      for (const auto& [name, bytes] : job.files)
        if (name != t.name) WriteFile(board + "/" + name, bytes);
      // users.dat is the file a hard link shares; for users.dat itself the
      // other name lies outside the board.
      const std::string users = board + "/users.dat";
      if (!testsupport::FileExists(users) && std::string(t.name) != "users.dat")
        WriteFile(users, "host's users");
      const std::string name = board + "/" + t.name;
      int made = -1;
      switch (k.kind) {
        case Kind::kSymlink:
          made = ::symlink("../outside", name.c_str());
          break;
        case Kind::kDangling:
          made = ::symlink("../nowhere", name.c_str());
          break;
        case Kind::kHardLink:
          made = std::string(t.name) == "users.dat"
                     ? ::link((root / "outside").c_str(), name.c_str())
                     : ::link(users.c_str(), name.c_str());
          break;
        case Kind::kFifo:
          made = ::mkfifo(name.c_str(), 0644);
          break;
        case Kind::kDirectory:
          made = ::mkdir(name.c_str(), 0755);
          break;
      }
      ASSERT_EQ(made, 0);
      struct stat before;
      ASSERT_EQ(::lstat(name.c_str(), &before), 0);
      const auto files_before = DirectoryContents(board);
      const std::size_t entries_before = Entries(board);

      RunOptions o;
      o.cwd = board;
      o.args = job.args;
      o.keys = job.keys;
      o.timeout_seconds = 10;
      const RunResult r = testsupport::RunProgram(job.program, o);

      const int code = ExpectedError(t, k.kind);
      const std::string message = "Runtime error " + std::to_string(code) + " at " +
                                  (t.bulletin ? "create " : "open ") + t.name + ".";
      EXPECT_EQ(r.exit_code, code) << r.err;
      ASSERT_FALSE(r.snapshots.empty());
      EXPECT_NE(r.last().Screen().find(message), std::string::npos) << r.last().Screen();
      const std::string plain = testsupport::WithDir(
          std::string(t.bulletin ? "cannot create " : "cannot open ") + "DIR/board/" + t.name +
              ": " + (code == 2 ? "file not found" : "access denied") + " (DOS error " +
              std::to_string(code) + ")",
          root);
      EXPECT_NE(r.err.find(plain), std::string::npos) << r.err;
      struct stat after;
      ASSERT_EQ(::lstat(name.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(ReadFile(root / "outside"), "precious");
      EXPECT_FALSE(testsupport::FileExists(root / "nowhere"));
      EXPECT_EQ(DirectoryContents(board), files_before);
      EXPECT_EQ(Entries(board), entries_before);
    }
  }
}

// Root runs the bulletin programs on a board that belongs to the board's own
// user: each replaced bulletin keeps that owner, group and permission bits,
// so the host can go on rewriting it.
TEST(ReplacedBulletins, KeepTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the board to another user";
  constexpr uid_t kBoardUser = 4321;
  constexpr gid_t kBoardGroup = 4322;
  struct Case {
    Job (*job)();
    std::vector<const char*> bulletins;
  };
  const Case cases[] = {
      {hardening::Callbul, {"laston.msg"}},
      {hardening::Votebul, {"VoteA.msg", "VoteB.msg", "VoteC.msg"}},
  };
  for (const Case& c : cases) {
    const Job job = c.job();
    SCOPED_TRACE(job.program);
    TempDir dir;
    for (const auto& [name, bytes] : job.files) WriteFile(dir / name, bytes);
    ASSERT_EQ(::chown(dir.path().c_str(), kBoardUser, kBoardGroup), 0);
    mode_t mode = 0640;
    for (const auto& [name, bytes] : job.files) {
      ASSERT_EQ(::chown((dir / name).c_str(), kBoardUser, kBoardGroup), 0);
      ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
      mode = mode == 0640 ? 0604 : 0640;  // not all alike, so a mix-up shows
    }
    std::map<std::string, mode_t> modes;
    for (const char* b : c.bulletins) {
      struct stat st;
      ASSERT_EQ(::stat((dir / b).c_str(), &st), 0);
      modes[b] = st.st_mode & 07777;
    }
    RunOptions o;
    o.cwd = dir.path();
    o.args = job.args;
    const RunResult r = testsupport::RunProgram(job.program, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* b : c.bulletins) {
      SCOPED_TRACE(b);
      struct stat st;
      ASSERT_EQ(::stat((dir / b).c_str(), &st), 0);
      EXPECT_NE(ReadFile(dir / b), job.files.at(b));  // replaced
      EXPECT_EQ(st.st_uid, kBoardUser);
      EXPECT_EQ(st.st_gid, kBoardGroup);
      EXPECT_EQ(st.st_mode & 07777, modes[b]);
    }
  }
}

}  // namespace
