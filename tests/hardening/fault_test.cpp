// Every write the programs make, made to fail once under strace (an error
// injected into that one system call): the run ends with the error number
// on the screen, on standard error and as the exit code, and every file is
// left as the failure allows: nothing that was not yet written changes, and
// what was written before the failure stays. The file lists compared hold
// hidden files too, so a new file left behind shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/hardening/boards.h"
#include "tests/hardening/traced.h"

namespace {

using hardening::Files;
using hardening::Job;
using testsupport::DirectoryContents;
using testsupport::TempDir;

struct Fault {
  const char* name;
  Job (*job)();
  const char* call;    // the system call that fails
  const char* needle;  // text of that call's line in a traced clean run (-y shows descriptor paths)
  int nth;             // which such call, from 1
  const char* error;   // errno injected
  int code;
  std::string message;
  std::string err;  // standard error's line after the program's name, DIR the board's full path
  // The files after the failure, from the files before the run and after a
  // clean run.
  std::function<Files(const Files& before, const Files& clean)> files;
};

Files With(Files f, const std::string& name, const std::string& bytes) {
  f[name] = bytes;
  return f;
}

const auto kUnchanged = [](const Files& before, const Files&) { return before; };
const auto kAsClean = [](const Files&, const Files& clean) { return clean; };

std::string WithoutNote(const Files& clean) {
  const std::string& dat = clean.at("shortmsg.dat");
  return dat.substr(0, dat.size() - 165);
}

const Fault kFaults[] = {
    // CALLBUL: the bulletin is written to a hidden new file beside it, which
    // takes its name only once complete and flushed; any failure before
    // that leaves the old bulletin whole and no new file behind.
    {"CallbulBulletinWriteDiskFull", hardening::Callbul, "write", "/.laston.msg.", 1, "ENOSPC", 101,
     "Runtime error 101 at write laston.msg.",
     "cannot write DIR/laston.msg: disk write error (DOS error 101)", kUnchanged},
    {"CallbulBulletinWriteIoError", hardening::Callbul, "write", "/.laston.msg.", 1, "EIO", 101,
     "Runtime error 101 at write laston.msg.",
     "cannot write DIR/laston.msg: disk write error (DOS error 101)", kUnchanged},
    {"CallbulBulletinFlushIoError", hardening::Callbul, "fsync", "/.laston.msg.", 1, "EIO", 101,
     "Runtime error 101 at close laston.msg.",
     "cannot close DIR/laston.msg: disk write error (DOS error 101)", kUnchanged},
    {"CallbulBulletinCloseIoError", hardening::Callbul, "close", "/.laston.msg.", 1, "EIO", 101,
     "Runtime error 101 at close laston.msg.",
     "cannot close DIR/laston.msg: disk write error (DOS error 101)", kUnchanged},
    {"CallbulBulletinRenameIoError", hardening::Callbul, "rename", "\".laston.msg.", 1, "EIO", 5,
     "Runtime error 5 at close laston.msg.",
     "cannot close DIR/laston.msg: access denied (DOS error 5)", kUnchanged},
    // VOTEBUL: the second bulletin fails; the first stays as written, the
    // second and third as they were, slot 4 (not in use) is never touched.
    {"VotebulSecondBulletinWriteDiskFull", hardening::Votebul, "write", "/.VoteB.msg.", 1, "ENOSPC",
     101, "Runtime error 101 at write VoteB.msg.",
     "cannot write DIR/VoteB.msg: disk write error (DOS error 101)",
     [](const Files& before, const Files& clean) {
       return With(before, "VoteA.msg", clean.at("VoteA.msg"));
     }},
    {"VotebulSecondBulletinCloseIoError", hardening::Votebul, "close", "/.VoteB.msg.", 1, "EIO",
     101, "Runtime error 101 at close VoteB.msg.",
     "cannot close DIR/VoteB.msg: disk write error (DOS error 101)",
     [](const Files& before, const Files& clean) {
       return With(before, "VoteA.msg", clean.at("VoteA.msg"));
     }},
    // USERVIEW: the flag byte is the only write to users.dat.
    {"UserviewFlagWriteDiskFull", hardening::Userview, "write", "/users.dat>", 1, "ENOSPC", 101,
     "Runtime error 101 at write users.dat.",
     "cannot write DIR/users.dat: disk write error (DOS error 101)", kUnchanged},
    {"UserviewFlagWriteIoError", hardening::Userview, "write", "/users.dat>", 1, "EIO", 101,
     "Runtime error 101 at write users.dat.",
     "cannot write DIR/users.dat: disk write error (DOS error 101)", kUnchanged},
    // CFGVIEW: each field set written whole, in one write.
    {"CfgviewSaveDiskFull", hardening::Cfgview, "write", "/Config.tg>", 1, "ENOSPC", 101,
     "Runtime error 101 at write config.tg.",
     "cannot write DIR/config.tg: disk write error (DOS error 101)", kUnchanged},
    {"CfgviewSaveIoError", hardening::Cfgview, "write", "/Config.tg>", 1, "EIO", 101,
     "Runtime error 101 at write config.tg.",
     "cannot write DIR/config.tg: disk write error (DOS error 101)", kUnchanged},
    // The second close is that of the probe for flock holders.
    {"CfgviewSaveCloseIoError", hardening::Cfgview, "close", "/Config.tg>", 3, "EIO", 101,
     "Runtime error 101 at close config.tg.",
     "cannot close DIR/config.tg: disk write error (DOS error 101)", kAsClean},
    // SMPACK, one entry of three deleted.
    {"SmpackPackedWriteIoError", hardening::SmpackSomeDeleted, "write", "/shortmsg.new>", 1, "EIO",
     101, "Runtime error 101 at write shortmsg.new.",
     "cannot write DIR/shortmsg.new: disk write error (DOS error 101)",
     [](const Files& before, const Files&) { return With(before, "shortmsg.new", ""); }},
    {"SmpackPackedFlushIoError", hardening::SmpackSomeDeleted, "fsync", "/shortmsg.new>", 1, "EIO",
     101, "Runtime error 101 at flush shortmsg.new.",
     "cannot flush DIR/shortmsg.new: disk write error (DOS error 101)",
     [](const Files& before, const Files& clean) {
       return With(before, "shortmsg.new", WithoutNote(clean));
     }},
    // A backup link that fails for any reason but missing hard links ends
    // the run before anything is renamed.
    {"SmpackBackupLinkIoError", hardening::SmpackSomeDeleted, "link", "\"shortmsg.bak\"", 1, "EIO",
     5, "Runtime error 5 at rename shortmsg.dat to shortmsg.bak.",
     "cannot rename DIR/shortmsg.dat to DIR/shortmsg.bak: access denied (DOS error 5)",
     [](const Files& before, const Files& clean) {
       return With(before, "shortmsg.new", WithoutNote(clean));
     }},
    // The backup made as a second name is taken away again on the way out.
    {"SmpackReplaceRenameIoError", hardening::SmpackSomeDeleted, "rename", "\"shortmsg.new\"", 1,
     "EIO", 5, "Runtime error 5 at rename shortmsg.new to shortmsg.dat.",
     "cannot rename DIR/shortmsg.new to DIR/shortmsg.dat: access denied (DOS error 5)",
     [](const Files& before, const Files& clean) {
       return With(before, "shortmsg.new", WithoutNote(clean));
     }},
    {"SmpackDirectoryFlushIoError", hardening::SmpackSomeDeleted, "fsync", "/shortmsg.new>", 0,
     "EIO", 101, "Runtime error 101 at flush directory of shortmsg.dat.",
     "cannot flush the directory of DIR/shortmsg.dat: disk write error (DOS error 101)",
     [](const Files&, const Files& clean) {
       return With(clean, "shortmsg.dat", WithoutNote(clean));
     }},
    {"SmpackNoteWriteDiskFull", hardening::SmpackSomeDeleted, "write", "/shortmsg.dat>", 1,
     "ENOSPC", 101, "Runtime error 101 at write shortmsg.dat.",
     "cannot write DIR/shortmsg.dat: disk write error (DOS error 101)",
     [](const Files&, const Files& clean) {
       return With(clean, "shortmsg.dat", WithoutNote(clean));
     }},
    {"SmpackNoteFlushIoError", hardening::SmpackSomeDeleted, "fsync", "/shortmsg.dat>", 1, "EIO",
     101, "Runtime error 101 at flush shortmsg.dat.",
     "cannot flush DIR/shortmsg.dat: disk write error (DOS error 101)", kAsClean},
    // SMPACK, nothing deleted: the copy is erased and the note appended to
    // the untouched data file.
    {"SmpackEraseCopyIoError", hardening::SmpackNoneDeleted, "unlink", "shortmsg.new", 1, "EIO", 5,
     "Runtime error 5 at erase shortmsg.new.",
     "cannot erase DIR/shortmsg.new: access denied (DOS error 5)",
     [](const Files& before, const Files&) {
       return With(before, "shortmsg.new", before.at("shortmsg.dat"));
     }},
    {"SmpackNoteOnUnchangedFileDiskFull", hardening::SmpackNoneDeleted, "write", "/shortmsg.dat>",
     1, "ENOSPC", 101, "Runtime error 101 at write shortmsg.dat.",
     "cannot write DIR/shortmsg.dat: disk write error (DOS error 101)", kUnchanged},
};

class Faults : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    std::string why;
    strace_ = hardening::Strace(&why);
    if (strace_.empty()) GTEST_SKIP() << why;
  }
  std::string strace_;
};

// The directory fsync has no path of its own in the trace: it is the fsync
// after the packed file's, that is the second one.
int FaultInvocation(const std::vector<hardening::Call>& calls, const Fault& f) {
  if (f.nth == 0) return hardening::Invocation(calls, f.call, "/shortmsg.new>") + 1;
  return hardening::Invocation(calls, f.call, f.needle, f.nth);
}

TEST_P(Faults, FailsWithItsErrorAndLeavesTheFilesAsTheFailureAllows) {
  const Fault& f = GetParam();
  const Job job = f.job();

  TempDir clean_dir;
  auto clean = hardening::RunTraced(clean_dir, job, {"-f", "-o", "/dev/null"});
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  const Files clean_files = DirectoryContents(clean_dir.path());

  const auto calls = hardening::CleanTrace(job);
  const int when = FaultInvocation(calls, f);
  ASSERT_GT(when, 0) << "no " << f.call << " call on " << f.needle << " in a clean run";

  TempDir dir;
  auto r = hardening::RunTraced(
      dir, job,
      {"-f", "-o", "/dev/null", "-e", "trace=" + std::string(f.call), "-e",
       "inject=" + std::string(f.call) + ":error=" + f.error + ":when=" + std::to_string(when)});
  EXPECT_EQ(r.exit_code, f.code) << r.err;
  EXPECT_EQ(hardening::LastRow(r), f.message);
  if (f.code != 0) {
    const std::string program = job.program.substr(job.program.rfind('/') + 1);
    EXPECT_EQ(r.err, program + ": " + testsupport::WithDir(f.err, dir) + "\n");
  }
  EXPECT_EQ(DirectoryContents(dir.path()), f.files(job.files, clean_files));
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
