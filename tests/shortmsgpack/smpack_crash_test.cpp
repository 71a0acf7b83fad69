// SMPACK under strace: killed at every file system call of a pack in turn,
// stopped by a catchable signal there, or with each call failing once (EIO,
// ENOSPC), shortmsg.dat always exists, no way out the run survives leaves
// shortmsg.bak as a second name of it (and the next pack repairs the one a
// SIGKILL leaves),
// every live entry is on disk, and a run that did not finish left the old
// data byte for byte. Also the order of flushes and renames that makes the
// replacement survive a power cut, and the fallback where hard links fail.
// Skipped when strace is missing or may not trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/shortmsgpack/entries.h"
#include "tests/support/run.h"

namespace {

using smpacktest::DataFile;
using smpacktest::kEntrySize;
using smpacktest::Note;
using smpacktest::Packed;
using smpacktest::Removed;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

// The calls through which the program reads, writes, names and flushes
// files. A '?' makes strace skip a name this machine does not have.
const char* const kCalls[] = {"openat",    "open",       "read",   "write",    "fsync",
                              "fdatasync", "close",      "link",   "linkat",   "rename",
                              "renameat",  "renameat2",  "unlink", "unlinkat", "lseek",
                              "fstat",     "newfstatat", "statx",  "lstat",    "stat"};

std::string CallSet() {
  std::string set;
  for (const char* c : kCalls) set += std::string(set.empty() ? "?" : ",?") + c;
  return set;
}

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs smpack under strace with `strace_args` before the program, answering Y.
testsupport::RunResult Traced(const std::string& strace, const TempDir& dir,
                              const std::vector<std::string>& strace_args) {
  RunOptions o;
  o.cwd = dir.path();
  o.keys = "Y";
  o.args = strace_args;
  o.args.push_back(SMPACK);
  // The leak checker of a sanitizer build needs ptrace itself.
  o.env["ASAN_OPTIONS"] = "detect_leaks=0";
  // The look through /proc for other writers before a pack makes a number
  // of calls that depends on what else runs on the machine, so the calls of
  // a traced run would not line up with those of the clean run: it is left
  // out here (and tested on its own).
  o.env["SYSOPKIT_PACK_BESIDE_WRITERS"] = "1";
  return RunProgram(strace, o);
}

class SmpackTraced : public ::testing::Test {
 protected:
  void SetUp() override {
    strace_ = FindStrace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
    TempDir probe;
    RunOptions o;
    o.cwd = probe.path();
    o.args = {"-o", "/dev/null", "/bin/true"};
    if (RunProgram(strace_, o).exit_code != 0) GTEST_SKIP() << "ptrace is not permitted here";
  }
  std::string strace_;
};

// One traced line: the call's name and the whole line.
struct Call {
  std::string name, line;
};

std::vector<Call> ParseTrace(const std::string& text) {
  std::vector<Call> calls;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t at = 0;
    while (at < line.size() &&
           (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' '))
      ++at;
    std::size_t paren = line.find('(', at);
    if (paren == std::string::npos || line.compare(at, 3, "+++") == 0 ||
        line.compare(at, 3, "---") == 0)
      continue;
    calls.push_back({line.substr(at, paren - at), line});
  }
  return calls;
}

// For each call name, the invocations made once the program first touches
// shortmsg.dat (counted from 1 over the whole run, as strace counts them).
std::map<std::string, std::pair<int, int>> InvocationsOfThePack(const std::vector<Call>& calls) {
  std::map<std::string, int> seen;
  std::map<std::string, std::pair<int, int>> ranges;
  bool started = false;
  for (const auto& c : calls) {
    int n = ++seen[c.name];
    if (!started && c.line.find("shortmsg.dat") != std::string::npos) started = true;
    if (!started) continue;
    auto [it, fresh] = ranges.try_emplace(c.name, n, n);
    if (!fresh) it->second.second = n;
  }
  return ranges;
}

bool HoldsEntry(const std::string& file, const std::string& entry) {
  for (std::size_t at = 0; at + kEntrySize <= file.size(); at += kEntrySize)
    if (file.compare(at, kEntrySize, entry) == 0) return true;
  return false;
}

// shortmsg.bak and shortmsg.dat are two names of one file: what a pack
// stopped between its backup and its rename leaves unless it undoes it.
bool DoubleName(const TempDir& dir) {
  struct stat dat {
  }, bak{};
  return ::stat((dir / "shortmsg.dat").c_str(), &dat) == 0 &&
         ::stat((dir / "shortmsg.bak").c_str(), &bak) == 0 && dat.st_dev == bak.st_dev &&
         dat.st_ino == bak.st_ino;
}

struct Fixture {
  const char* name;  // a test name part
  std::vector<std::uint32_t> recipients;
};
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// What may be on disk after a run that was killed or failed at any point,
// and exactly what must be there after a run that ended with 0.
void ExpectSurvived(const TempDir& dir, const std::string& data, int exit_code) {
  const std::string dat_path = dir / "shortmsg.dat", bak_path = dir / "shortmsg.bak";
  ASSERT_TRUE(FileExists(dat_path)) << "no data file";
  const std::string dat = ReadFile(dat_path);
  const bool has_bak = FileExists(bak_path);
  const std::string bak = ReadFile(bak_path);
  for (std::size_t at = 0; at < data.size(); at += kEntrySize) {
    const std::string entry = data.substr(at, kEntrySize);
    if (smpacktest::Get32(entry, 0) == 0) continue;
    EXPECT_TRUE(HoldsEntry(dat, entry) || (has_bak && HoldsEntry(bak, entry)))
        << "entry " << at / kEntrySize;
  }
  const std::size_t removed = Removed(data);
  if (removed == 0) {
    // The data file is never replaced; only the note may have been added.
    EXPECT_FALSE(has_bak);
    EXPECT_TRUE(dat == data || dat == data + Note(0)) << "data file changed";
    if (exit_code == 0) {
      EXPECT_EQ(dat, data + Note(0));
    }
  } else {
    // Before the replacement: the old data file, maybe with its backup name
    // already made. After it: the packed file, the old one as the backup.
    if (has_bak) {
      EXPECT_EQ(bak, data) << "backup is not the old data file";
    }
    const bool replaced = dat == Packed(data) || dat == Packed(data) + Note(removed);
    EXPECT_TRUE(dat == data || (replaced && has_bak))
        << "data file is neither the old nor the packed one";
    if (exit_code == 0) {
      EXPECT_EQ(dat, Packed(data) + Note(removed));
      EXPECT_EQ(bak, data);
    }
  }
  if (exit_code == 0) {
    EXPECT_FALSE(FileExists(dir / "shortmsg.new"));
  }
}

const Fixture kFixtures[] = {
    {"SomeDeleted", {3, 0, 5, 0, 7}},
    {"NoneDeleted", {1, 2}},
    {"AllDeleted", {0, 0}},
};

// One fixture and one fault a test, so the runs spread over the test jobs.
class SmpackFaults : public SmpackTraced,
                     public ::testing::WithParamInterface<std::tuple<Fixture, const char*>> {};

TEST_P(SmpackFaults, KilledOrFailingAtAnyCallLosesNothing) {
  const auto& [fx, fault] = GetParam();
  const std::string data = DataFile(fx.recipients);
  TempDir baseline;
  WriteFile(baseline / "shortmsg.dat", data);
  const std::string trace = baseline / "trace";
  ASSERT_EQ(Traced(strace_, baseline, {"-f", "-o", trace, "-e", "trace=" + CallSet()}).exit_code,
            0);
  const auto ranges = InvocationsOfThePack(ParseTrace(ReadFile(trace)));
  ASSERT_FALSE(ranges.empty());
  const bool kill = std::string(fault) == "signal=SIGKILL";
  for (const auto& [call, range] : ranges) {
    for (int n = range.first; n <= range.second; ++n) {
      SCOPED_TRACE(std::string(fault) + " at " + call + " #" + std::to_string(n));
      TempDir dir;
      WriteFile(dir / "shortmsg.dat", data);
      auto r = Traced(strace_, dir,
                      {"-f", "-o", "/dev/null", "-e", "trace=" + CallSet(), "-e",
                       "inject=" + call + ":" + fault + ":when=" + std::to_string(n)});
      if (kill) {
        EXPECT_EQ(r.exit_code, 128 + SIGKILL) << "the run was not killed";
      }
      ExpectSurvived(dir, data, r.exit_code);
      if (!kill) {
        // Every way out the run survives takes the backup's second name away.
        EXPECT_FALSE(DoubleName(dir)) << "exit " << r.exit_code;
      } else if (DoubleName(dir)) {
        // Killed outright: the next pack finds the second name, removes it
        // with a notice and packs.
        RunOptions o;
        o.cwd = dir.path();
        o.keys = "Y";
        auto again = RunProgram(SMPACK, o);
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_NE(again.err.find("shortmsg.bak was a second name of shortmsg.dat"),
                  std::string::npos)
            << again.err;
        EXPECT_FALSE(DoubleName(dir));
        ExpectSurvived(dir, data, again.exit_code);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllCalls, SmpackFaults,
                         ::testing::Combine(::testing::ValuesIn(kFixtures),
                                            ::testing::Values("signal=SIGKILL", "signal=SIGTERM",
                                                              "signal=SIGHUP", "signal=SIGINT",
                                                              "signal=SIGQUIT", "error=EIO",
                                                              "error=ENOSPC")),
                         [](const auto& test) {
                           std::string name = std::string(std::get<0>(test.param).name) + "_" +
                                              std::get<1>(test.param);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(SmpackTraced, PackedFileIsFlushedBeforeItReplacesTheDataFile) {
  const std::string data = DataFile({3, 0, 5});
  TempDir dir;
  WriteFile(dir / "shortmsg.dat", data);
  const std::string trace = dir / "trace";
  ASSERT_EQ(Traced(strace_, dir, {"-f", "-y", "-o", trace, "-e", "trace=" + CallSet()}).exit_code,
            0);
  const auto calls = ParseTrace(ReadFile(trace));
  const std::string dir_name = dir.path().substr(dir.path().rfind('/'));
  int last_packed_write = -1, packed_sync = -1, link = -1, rename = -1, dir_sync = -1,
      note_write = -1, note_sync = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    const auto& [name, line] = calls[static_cast<std::size_t>(i)];
    const bool on_new = line.find("/shortmsg.new>") != std::string::npos;
    const bool on_dat = line.find("/shortmsg.dat>") != std::string::npos;
    if (name == "write" && on_new) last_packed_write = i;
    if (name == "fsync" && on_new) packed_sync = i;
    if (name.rfind("link", 0) == 0 && line.find("\"shortmsg.bak\"") != std::string::npos) link = i;
    if (name.rfind("rename", 0) == 0 && line.find("\"shortmsg.new\"") != std::string::npos)
      rename = i;
    if (name == "fsync" && line.find(dir_name + ">)") != std::string::npos) dir_sync = i;
    if (name == "write" && on_dat) note_write = i;
    if (name == "fsync" && on_dat) note_sync = i;
    EXPECT_FALSE(name.rfind("unlink", 0) == 0 && line.find("shortmsg.dat") != std::string::npos)
        << line;
  }
  EXPECT_LT(last_packed_write, packed_sync);
  EXPECT_LT(packed_sync, link);
  EXPECT_LT(link, rename);
  EXPECT_LT(rename, dir_sync);
  EXPECT_LT(dir_sync, note_write);
  EXPECT_LT(note_write, note_sync);
  EXPECT_GE(last_packed_write, 0);
}

TEST_F(SmpackTraced, WithoutHardLinksTheDataFileIsRenamedToTheBackup) {
  for (const auto& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    const std::string data = DataFile(fx.recipients);
    for (const char* err : {"EPERM", "EOPNOTSUPP", "EMLINK"}) {
      SCOPED_TRACE(err);
      TempDir dir;
      WriteFile(dir / "shortmsg.dat", data);
      auto r =
          Traced(strace_, dir,
                 {"-f", "-o", "/dev/null", "-e", std::string("inject=?link,?linkat:error=") + err});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      ExpectSurvived(dir, data, r.exit_code);
    }
    // An old backup still stops a run that removes entries, whether or not
    // links work; a full purge then leaves the data file and adds the note.
    TempDir dir;
    WriteFile(dir / "shortmsg.dat", data);
    WriteFile(dir / "shortmsg.bak", "old");
    auto r =
        Traced(strace_, dir, {"-f", "-o", "/dev/null", "-e", "inject=?link,?linkat:error=EPERM"});
    if (Removed(data) == fx.recipients.size()) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(ReadFile(dir / "shortmsg.dat"), data + Note(Removed(data)));
      EXPECT_EQ(ReadFile(dir / "shortmsg.bak"), "old");
      EXPECT_EQ(ReadFile(dir / "shortmsg.new"), "");
    } else if (Removed(data) > 0) {
      EXPECT_EQ(r.exit_code, 5);
      EXPECT_EQ(ReadFile(dir / "shortmsg.dat"), data);
      EXPECT_EQ(ReadFile(dir / "shortmsg.bak"), "old");
      EXPECT_EQ(ReadFile(dir / "shortmsg.new"), Packed(data));
    } else {
      EXPECT_EQ(r.exit_code, 0);
    }
  }
}

}  // namespace
