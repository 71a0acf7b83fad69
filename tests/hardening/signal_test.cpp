// SIGTERM and SIGHUP in the middle of each program's work, delivered by
// strace at every file system call of a run in turn: the program ends by
// that signal, and every file is in a state the program may leave it in
// at that step: a data file is either as it was or as the finished run
// leaves it, never half-rewritten; a bulletin is as it was or whole, never
// emptied, bulletins are written in slot order, and no new file written for
// one is left behind. (The terminal
// side of these signals, the restored mode and colours, is shown by the
// terminal tests in tmux.) SMPACK's pack is killed at every call by its own
// crash tests; SIGTERM and SIGHUP do nothing to files that SIGKILL would not.
// Under nohup a hangup is ignored: the run goes on as if it never came.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "tests/hardening/boards.h"
#include "tests/hardening/traced.h"

namespace {

using hardening::Files;
using hardening::Job;
using testsupport::DirectoryContents;
using testsupport::TempDir;

struct Program {
  const char* name;
  Job (*job)();
  const char* data_file;  // the run is interrupted from its first call on this file
  // "" when `now` is a state the run may be stopped in, else what is wrong.
  std::function<std::string(const Files& before, const Files& clean, const Files& now)> check;
};

// Each file either as before the run or as after a clean run.
std::string OldOrNew(const Files& before, const Files& clean, const Files& now) {
  if (now.size() != before.size()) return "files were added or removed";
  for (const auto& [name, bytes] : now) {
    auto b = before.find(name);
    auto c = clean.find(name);
    if (b == before.end() || c == clean.end()) return "unexpected file " + name;
    if (bytes != b->second && bytes != c->second) return name + " is half-rewritten";
  }
  return "";
}

// Bulletins, in the order they are written: the first ones whole, then the
// rest as they were; every other file as it was, and no file added (a new
// bulletin not yet in place is removed on the way out).
std::string BulletinsInOrder(const std::vector<std::string>& bulletins, const Files& before,
                             const Files& clean, const Files& now) {
  if (now.size() != before.size()) return "files were added or removed";
  bool begun_rest = false;
  for (const std::string& name : bulletins) {
    const std::string& bytes = now.at(name);
    if (!begun_rest && bytes == clean.at(name)) continue;
    if (bytes != before.at(name)) return name + " is neither old nor whole, or out of order";
    begun_rest = true;
  }
  for (const auto& [name, bytes] : before) {
    if (std::find(bulletins.begin(), bulletins.end(), name) != bulletins.end()) continue;
    if (now.at(name) != bytes) return name + " changed";
  }
  return "";
}

const Program kPrograms[] = {
    {"Callbul", hardening::Callbul, "Laston.dat",
     [](const Files& b, const Files& c, const Files& n) {
       return BulletinsInOrder({"laston.msg"}, b, c, n);
     }},
    {"Votebul", hardening::Votebul, "voting.dat",
     [](const Files& b, const Files& c, const Files& n) {
       return BulletinsInOrder({"VoteA.msg", "VoteB.msg", "VoteC.msg"}, b, c, n);
     }},
    {"Userview", hardening::Userview, "users.dat", OldOrNew},
    {"Cfgview", hardening::Cfgview, "Config.tg", OldOrNew},
};

class Signals : public ::testing::TestWithParam<std::tuple<Program, int>> {
 protected:
  void SetUp() override {
    std::string why;
    if (hardening::Strace(&why).empty()) GTEST_SKIP() << why;
  }
};

TEST_P(Signals, AtEveryFileCallLeaveNoFileHalfRewritten) {
  const auto& [program, sig] = GetParam();
  const Job job = program.job();
  TempDir clean_dir;
  ASSERT_EQ(hardening::RunTraced(clean_dir, job, {"-f", "-o", "/dev/null"}).exit_code, 0);
  const Files clean = DirectoryContents(clean_dir.path());
  const auto ranges = hardening::InvocationsFrom(hardening::CleanTrace(job), program.data_file);
  ASSERT_FALSE(ranges.empty());
  const std::string signal_name = sig == SIGTERM ? "SIGTERM" : "SIGHUP";
  int runs = 0;
  for (const auto& [call, range] : ranges) {
    for (int n = range.first; n <= range.second; ++n) {
      SCOPED_TRACE(signal_name + " at " + call + " #" + std::to_string(n));
      TempDir dir;
      auto r = hardening::RunTraced(
          dir, job,
          {"-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
           "inject=" + call + ":signal=" + signal_name + ":when=" + std::to_string(n)});
      EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
      EXPECT_EQ(program.check(job.files, clean, DirectoryContents(dir.path())), "");
      ++runs;
    }
  }
  RecordProperty("interrupted_calls", runs);
  EXPECT_GT(runs, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, Signals,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::Values(SIGTERM, SIGHUP)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == SIGTERM ? "_SIGTERM" : "_SIGHUP");
                         });

// A signal ignored when the program starts (nohup ignores SIGHUP) stays
// ignored: a hangup at any file call of a pack changes nothing of its run.
TEST(Nohup, HangupAtEveryFileCallOfAPackIsIgnored) {
  std::string why;
  const std::string strace = hardening::Strace(&why);
  if (strace.empty()) GTEST_SKIP() << why;
  const std::string nohup = "/usr/bin/nohup";
  if (::access(nohup.c_str(), X_OK) != 0) GTEST_SKIP() << "nohup is not installed";
  const Job job = hardening::SmpackSomeDeleted();
  TempDir clean_dir;
  ASSERT_EQ(hardening::RunTraced(clean_dir, job, {"-f", "-o", "/dev/null"}).exit_code, 0);
  const Files clean = DirectoryContents(clean_dir.path());
  const auto ranges = hardening::InvocationsFrom(hardening::CleanTrace(job), "shortmsg.dat");
  ASSERT_FALSE(ranges.empty());
  int runs = 0;
  for (const auto& [call, range] : ranges) {
    for (int n = range.first; n <= range.second; ++n) {
      SCOPED_TRACE("SIGHUP at " + call + " #" + std::to_string(n));
      TempDir dir;
      for (const auto& [name, bytes] : job.files) testsupport::WriteFile(dir / name, bytes);
      testsupport::RunOptions o;
      o.cwd = dir.path();
      o.keys = job.keys;
      o.args = {strace,     "-f",
                "-o",       "/dev/null",
                "-e",       "trace=" + call,
                "-e",       "inject=" + call + ":signal=SIGHUP:when=" + std::to_string(n),
                job.program};
      o.env["ASAN_OPTIONS"] = "detect_leaks=0";
      o.env["SYSOPKIT_PACK_BESIDE_WRITERS"] = "1";  // as in every traced run
      auto r = testsupport::RunProgram(nohup, o);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(DirectoryContents(dir.path()), clean);
      ++runs;
    }
  }
  EXPECT_GT(runs, 3);
}

}  // namespace

// A bulletin write killed outright (SIGKILL: nothing runs on the way out) at
// any file call may leave its hidden new file; the next run of a program
// that writes there removes it, says so on standard error, and leaves only
// the bulletins.
TEST(KilledBulletinWrites, TheNextRunRemovesTheFileLeftBehind) {
  std::string why;
  if (hardening::Strace(&why).empty()) GTEST_SKIP() << why;
  const Program* bulletins[] = {&kPrograms[0], &kPrograms[1]};
  for (const Program* program : bulletins) {
    SCOPED_TRACE(program->name);
    const Job job = program->job();
    TempDir clean_dir;
    ASSERT_EQ(hardening::RunTraced(clean_dir, job, {"-f", "-o", "/dev/null"}).exit_code, 0);
    const Files clean = DirectoryContents(clean_dir.path());
    const auto ranges = hardening::InvocationsFrom(hardening::CleanTrace(job), program->data_file);
    int left = 0;
    for (const auto& [call, range] : ranges) {
      for (int n = range.first; n <= range.second; ++n) {
        SCOPED_TRACE("SIGKILL at " + call + " #" + std::to_string(n));
        TempDir dir;
        auto r =
            hardening::RunTraced(dir, job,
                                 {"-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                  "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(n)});
        ASSERT_EQ(r.exit_code, 128 + SIGKILL);
        const bool leftover = DirectoryContents(dir.path()).size() > job.files.size();
        left += leftover;
        testsupport::RunOptions o;
        o.cwd = dir.path();
        o.args = job.args;
        auto again = testsupport::RunProgram(job.program, o);
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(DirectoryContents(dir.path()), clean);
        if (leftover) {
          EXPECT_NE(again.err.find(", left by an interrupted run"), std::string::npos) << again.err;
        } else {
          EXPECT_EQ(again.err, "");
        }
      }
    }
    EXPECT_GT(left, 0) << "no kill left a new file behind";
  }
}
