// Traced runs of the built programs for the hardening tests.
#include "tests/hardening/traced.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace hardening {

using testsupport::RunOptions;
using testsupport::TempDir;

// The search and the trial run happen once per process: the static path and reason keep the
// outcome, so a later call returns the same answer without starting strace again. On success the
// reason stays empty.
std::string Strace(std::string* why) {
  static std::string path, reason;
  static bool probed = false;
  if (!probed) {
    probed = true;
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/bin:/bin");
    // The first directory in PATH order with an executable strace wins, so with
    // "/usr/local/bin:/usr/bin" the second is tried only when the first has none.
    for (std::string d; std::getline(dirs, d, ':');) {
      if (::access((d + "/strace").c_str(), X_OK) == 0) {
        path = d + "/strace";
        break;
      }
    }
    if (path.empty()) {
      reason = "strace is not installed";
    } else {
      // An executable strace can still be refused ptrace, so it first traces /bin/true. Clearing
      // the path on failure lets callers test for emptiness alone.
      TempDir probe;
      RunOptions o;
      o.cwd = probe.path();
      o.args = {"-o", "/dev/null", "/bin/true"};
      if (testsupport::RunProgram(path, o).exit_code != 0) {
        reason = "ptrace is not permitted here";
        path.clear();
      }
    }
  }
  if (why) *why = reason;
  return path;
}

testsupport::RunResult RunTraced(const TempDir& dir, const Job& job,
                                 const std::vector<std::string>& strace_args) {
  for (const auto& [name, bytes] : job.files) testsupport::WriteFile(dir / name, bytes);
  RunOptions o;
  o.cwd = dir.path();
  o.keys = job.keys;
  o.args = strace_args;
  o.args.push_back(job.program);
  // strace takes the first word that is not its own option as the program, and all that follows as
  // that program's arguments, so this order must hold.
  o.args.insert(o.args.end(), job.args.begin(), job.args.end());
  // The leak checker of a sanitizer build needs ptrace itself.
  o.env["ASAN_OPTIONS"] = "detect_leaks=0";
  // The look through /proc for other writers before a pack makes a number
  // of calls that depends on what else runs on the machine, so the calls of
  // a traced run would not line up with those of the clean run: it is left
  // out here (and tested on its own).
  o.env["SYSOPKIT_PACK_BESIDE_WRITERS"] = "1";
  return testsupport::RunProgram(Strace(nullptr), o);
}

std::string FileCalls() {
  static const char* const kCalls[] = {
      "openat", "open",       "read",   "write",    "pwrite64",  "fsync",  "fdatasync", "close",
      "link",   "linkat",     "rename", "renameat", "renameat2", "unlink", "unlinkat",  "lseek",
      "fstat",  "newfstatat", "statx",  "lstat",    "stat",      "chmod",  "ftruncate"};
  std::string set;
  // Builds "?openat,?open,?read" and so on; the question mark makes strace ignore a name it does
  // not know instead of refusing the whole list.
  for (const char* c : kCalls) set += std::string(set.empty() ? "?" : ",?") + c;
  return set;
}

std::vector<Call> ParseTrace(const std::string& text) {
  std::vector<Call> calls;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t at = 0;
    // With -f and -o a line starts with the process id: in "1234 openat(AT_FDCWD" this stops at
    // index 5, and the name runs from there to the parenthesis.
    while (at < line.size() &&
           (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' '))
      ++at;
    const std::size_t paren = line.find('(', at);
    // Exit lines ("+++") and signal lines ("---") are not calls; counting them would shift nothing
    // but still add false entries.
    if (paren == std::string::npos || line.compare(at, 3, "+++") == 0 ||
        line.compare(at, 3, "---") == 0)
      continue;
    calls.push_back({line.substr(at, paren - at), line});
  }
  return calls;
}

std::vector<Call> CleanTrace(const Job& job) {
  TempDir dir;
  // The trace lives in a second directory, so the job's own directory holds no file the program
  // did not start with or make.
  TempDir out;
  const std::string trace = out / "trace";
  RunTraced(dir, job, {"-f", "-y", "-o", trace, "-e", "trace=" + FileCalls()});
  return ParseTrace(testsupport::ReadFile(trace));
}

int Invocation(const std::vector<Call>& calls, std::string_view name, std::string_view needle,
               int nth) {
  // n counts every call of the name, found only those with the needle. For writes to a, b, b,
  // needle "b" and nth 2 return 3, the number strace's when= expects.
  int n = 0, found = 0;
  for (const Call& c : calls) {
    if (c.name != name) continue;
    ++n;
    if (c.line.find(needle) != std::string::npos && ++found == nth) return n;
  }
  return 0;
}

std::map<std::string, std::pair<int, int>> InvocationsFrom(const std::vector<Call>& calls,
                                                           std::string_view start) {
  std::map<std::string, int> seen;
  std::map<std::string, std::pair<int, int>> ranges;
  bool started = false;
  for (const Call& c : calls) {
    // Calls before the start are counted too, so the numbers are those of the whole run: if the
    // third of five reads mentions the start, read maps to {3, 5}.
    const int n = ++seen[c.name];
    if (!started && c.line.find(start) != std::string::npos) started = true;
    if (!started) continue;
    auto [it, fresh] = ranges.try_emplace(c.name, n, n);
    if (!fresh) it->second.second = n;
  }
  return ranges;
}

std::string LastRow(const testsupport::RunResult& r) {
  if (r.snapshots.empty()) return "<no snapshot>";
  const auto& s = r.last();
  for (int row = 25; row >= 1; --row)
    if (!s.Row(row).empty()) return s.Row(row);
  return "";
}

}  // namespace hardening
