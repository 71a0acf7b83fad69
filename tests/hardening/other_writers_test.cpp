// Other programs at work on the files a program rewrites: a whole-file
// flock on users.dat, Config.tg or shortmsg.dat is waited for as a record
// lock is, then the run stops with 33 writing nothing; a process that keeps
// shortmsg.dat open for writing keeps SMPACK from packing (it would go on
// writing into the old file) unless the sysop says to pack anyway. And the
// in-place saves reach the disk before they are reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/hardening/boards.h"
#include "tests/hardening/traced.h"
#include "tests/support/lockholder.h"
#include "tests/support/run.h"

namespace {

using hardening::Files;
using hardening::Job;
using testsupport::DirectoryContents;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult RunJob(const TempDir& dir, const Job& job, std::map<std::string, std::string> env = {}) {
  for (const auto& [name, bytes] : job.files) testsupport::WriteFile(dir / name, bytes);
  RunOptions o;
  o.cwd = dir.path();
  o.args = job.args;
  o.keys = job.keys;
  o.env = std::move(env);
  return testsupport::RunProgram(job.program, o);
}

struct Rewrite {
  const char* name;
  Job (*job)();
  const char* file;   // the file the program rewrites
  const char* place;  // where the run stops
};

void PrintTo(const Rewrite& r, std::ostream* os) { *os << r.name; }

const Rewrite kRewrites[] = {
    {"Userview", hardening::Userview, "users.dat", "lock users.dat"},
    {"Cfgview", hardening::Cfgview, "Config.tg", "lock config.tg"},
    {"Smpack", hardening::SmpackSomeDeleted, "shortmsg.dat", "lock shortmsg.dat"},
};

class FlockHolder : public ::testing::TestWithParam<Rewrite> {};

// (Each run waits the whole lock wait.)
TEST_P(FlockHolder, IsWaitedForThenTheRunStopsWith33WritingNothing) {
  const Rewrite& c = GetParam();
  const Job job = c.job();
  TempDir dir;
  for (const auto& [name, bytes] : job.files) testsupport::WriteFile(dir / name, bytes);
  testsupport::LockHolder holder(dir / c.file, testsupport::LockHolder::kFlock, 0, 0);
  ASSERT_TRUE(holder.holding());
  RunOptions o;
  o.cwd = dir.path();
  o.keys = job.keys;
  const RunResult r = testsupport::RunProgram(job.program, o);
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(r.exit_code, 33) << r.err;
  EXPECT_EQ(hardening::LastRow(r), std::string("Runtime error 33 at ") + c.place + ".");
  EXPECT_EQ(DirectoryContents(dir.path()), job.files);
}

INSTANTIATE_TEST_SUITE_P(EachRewrittenFile, FlockHolder, ::testing::ValuesIn(kRewrites),
                         [](const auto& test) { return std::string(test.param.name); });

// Another process holding a file open for writing until the test lets it
// go; `for_ms` > 0 closes it by itself after that time.
class OpenWriter {
 public:
  OpenWriter(const std::string& path, int for_ms) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) ::_exit(1);
      if (for_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(for_ms));
        ::_exit(0);
      }
      ::pause();
      ::_exit(0);
    }
    // Until the child has the file open.
    const std::string fd_dir = "/proc/" + std::to_string(pid_) + "/fd/3";
    for (int i = 0; i < 2000 && ::access(fd_dir.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~OpenWriter() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

TEST(SmpackBesideAnOpenWriter, StopsWith33NamingItUnlessToldToPackAnyway) {
  const Job job = hardening::SmpackSomeDeleted();
  TempDir clean_dir;
  ASSERT_EQ(RunJob(clean_dir, job).exit_code, 0);
  const Files clean = DirectoryContents(clean_dir.path());
  struct Case {
    const char* what;
    int open_ms;  // how long the writer keeps the file open; -1 throughout
    bool pack_anyway;
    int code;
  };
  const Case cases[] = {
      {"open throughout", -1, false, 33},
      {"closed within the wait", 300, false, 0},
      {"open throughout, packing anyway", -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : job.files) testsupport::WriteFile(dir / name, bytes);
    OpenWriter writer(dir / "shortmsg.dat", c.open_ms);
    std::map<std::string, std::string> env;
    if (c.pack_anyway) env["SYSOPKIT_PACK_BESIDE_WRITERS"] = "1";
    const RunResult r = RunJob(dir, job, env);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    if (c.code == 0) {
      EXPECT_EQ(DirectoryContents(dir.path()), clean);
      continue;
    }
    EXPECT_EQ(hardening::LastRow(r), "Runtime error 33 at lock shortmsg.dat.");
    // The writer is a child of this test program, under its name.
    EXPECT_EQ(r.err, testsupport::WithDir("smpack: cannot lock DIR/shortmsg.dat: open for writing "
                                          "by pid " +
                                              std::to_string(writer.pid()) +
                                              " (hardening_tests) (DOS error 33)\n",
                                          dir));
    EXPECT_EQ(DirectoryContents(dir.path()), job.files);
  }
}

// Under strace: each in-place save is flushed (fdatasync of the file) after
// its last write and before the file is closed.
TEST(InPlaceSaves, AreFlushedBeforeTheFileIsClosed) {
  std::string why;
  if (hardening::Strace(&why).empty()) GTEST_SKIP() << why;
  struct Case {
    Job (*job)();
    const char* file;
  };
  const Case cases[] = {{hardening::Userview, "/users.dat>"}, {hardening::Cfgview, "/Config.tg>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto calls = hardening::CleanTrace(c.job());
    int last_write = -1, flush = -1, close_after = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
      const auto& [name, line] = calls[static_cast<std::size_t>(i)];
      if (line.find(c.file) == std::string::npos) continue;
      if (name == "write" || name == "pwrite64") last_write = i;
      if (name == "fdatasync" && last_write >= 0) flush = i;
      if (name == "close" && flush >= 0 && close_after < 0) close_after = i;
    }
    ASSERT_GE(last_write, 0) << "no write to the file";
    EXPECT_GT(flush, last_write) << "no flush after the save's write";
    EXPECT_GT(close_after, flush);
  }
}

}  // namespace
