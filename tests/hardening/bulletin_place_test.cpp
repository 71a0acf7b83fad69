// Where a bulletin can be written: in a directory the user may not write
// (the bulletin itself writable, as a group-writable bulletin in a directory
// of another owner), and under the longest names a directory takes. The
// replacement through a new file stays wherever it can be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr uid_t kSysop = 4321;  // the user running the program
constexpr gid_t kBoardGroup = 4322;

struct Inode {
  ino_t inode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

Inode InodeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_uid, st.st_gid, st.st_mode & 07777};
}

// The bulletins of a job's clean run, from a run in a directory of its own.
std::map<std::string, std::string> CleanBulletins(const Job& job) {
  TempDir dir;
  for (const auto& [name, bytes] : job.files) WriteFile(dir / name, bytes);
  RunOptions o;
  o.cwd = dir.path();
  o.args = job.args;
  EXPECT_EQ(testsupport::RunProgram(job.program, o).exit_code, 0);
  return DirectoryContents(dir.path());
}

// The sysop runs the program in a board directory that root owns and the
// sysop may not write. The data file is the sysop's; the old bulletins are
// root's, in the board's group, with the mode of the case.
TEST(BulletinsInALockedDirectory, AreWrittenInPlaceWhenTheyMayBeWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  struct Case {
    const char* what;
    Job (*job)();
    mode_t bulletin_mode;  // of each old bulletin; 0: none there
    bool directory_writable;
    int code;
    bool in_place;  // the old bulletins' inodes hold the new text
  };
  const Case cases[] = {
      {"CALLBUL, group-writable bulletin", hardening::Callbul, 0664, false, 0, true},
      {"VOTEBUL, group-writable bulletins", hardening::Votebul, 0664, false, 0, true},
      {"CALLBUL, bulletin the sysop may not write", hardening::Callbul, 0644, false, 5, false},
      {"VOTEBUL, bulletins the sysop may not write", hardening::Votebul, 0644, false, 5, false},
      {"CALLBUL, no bulletin yet", hardening::Callbul, 0, false, 5, false},
      {"CALLBUL, writable directory: replaced", hardening::Callbul, 0664, true, 0, false},
      {"VOTEBUL, writable directory: replaced", hardening::Votebul, 0664, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Job job = c.job();
    const auto clean = CleanBulletins(job);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), c.directory_writable ? 0777 : 0755), 0);
    std::map<std::string, Inode> before;
    for (const auto& [name, bytes] : job.files) {
      const bool bulletin = name.size() > 4 && name.substr(name.size() - 4) == ".msg";
      if (bulletin && c.bulletin_mode == 0) continue;
      WriteFile(dir / name, bytes);
      if (bulletin) {
        ASSERT_EQ(::chown((dir / name).c_str(), 0, kBoardGroup), 0);
        ASSERT_EQ(::chmod((dir / name).c_str(), c.bulletin_mode), 0);
      } else {
        ASSERT_EQ(::chown((dir / name).c_str(), kSysop, kSysop), 0);
      }
      before[name] = InodeOf(dir / name);
    }
    const auto files_before = DirectoryContents(dir.path());
    RunOptions o;
    o.cwd = dir.path();
    o.args = job.args;
    o.uid = kSysop;
    o.gid = kBoardGroup;
    const RunResult r = testsupport::RunProgram(job.program, o);
    ASSERT_EQ(r.exit_code, c.code) << r.err;
    if (c.code != 0) {
      EXPECT_EQ(DirectoryContents(dir.path()), files_before);
      continue;
    }
    for (const auto& [name, bytes] : clean) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(dir / name), bytes);
      if (!before.count(name) || job.files.count(name) == 0) continue;
      const Inode now = InodeOf(dir / name);
      if (name.substr(name.size() - 4) != ".msg") continue;
      if (bytes == job.files.at(name)) continue;  // a slot not in use: untouched
      EXPECT_EQ(now.inode == before[name].inode, c.in_place);
      if (!c.in_place) continue;  // a new file of the sysop's own
      EXPECT_EQ(now.uid, before[name].uid);
      EXPECT_EQ(now.gid, before[name].gid);
      EXPECT_EQ(now.mode, before[name].mode);
    }
    EXPECT_EQ(DirectoryContents(dir.path()).size(), clean.size()) << "a file left beside them";
  }
}

// A bulletin whose name is as long as a directory takes (255 bytes with
// ".msg") is written like any other: the hidden file it is written to first
// fits as well. One byte more is a name no directory takes.
TEST(BulletinNames, TheLongestLegalNamesAreWritten) {
  struct Case {
    std::size_t base;  // characters of the name given, without ".msg"
    int code;
  };
  const Case cases[] = {{243, 0}, {244, 0}, {248, 0}, {251, 0}, {252, 3}};
  const Job job = hardening::Callbul();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " characters");
    TempDir dir;
    WriteFile(dir / "Laston.dat", job.files.at("Laston.dat"));
    const std::string base(c.base, 'b');
    RunOptions o;
    o.cwd = dir.path();
    o.args = {base};
    const RunResult r = testsupport::RunProgram(CALLBUL, o);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    const auto files = DirectoryContents(dir.path());
    if (c.code == 0) {
      ASSERT_EQ(files.size(), 2u);
      EXPECT_EQ(files.count(base + ".msg"), 1u);
      EXPECT_NE(ReadFile(dir / (base + ".msg")).find("Handle"), std::string::npos);
    } else {
      EXPECT_EQ(files.size(), 1u);
    }
  }
}

}  // namespace
