// Running the built programs under strace for the hardening tests: a fault
// (an error or a signal) injected at one chosen system call, found by
// counting the calls of a clean run. Tests skip when strace is missing or
// the machine does not allow tracing.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run.h"

namespace hardening {

using Files = std::map<std::string, std::string>;

// One program run: the program, its command line, keys and starting files.
struct Job {
  std::string program;
  std::vector<std::string> args;
  std::string keys;
  Files files;
};

// The path of strace, or "" with `why` set when tests must skip.
std::string Strace(std::string* why);

// Runs `job` in `dir` (its files written first) under strace with
// `strace_args` before the program.
testsupport::RunResult RunTraced(const testsupport::TempDir& dir, const Job& job,
                                 const std::vector<std::string>& strace_args);

// The calls through which the programs open, read, write, name and flush
// files, as strace's -e trace= list (names this machine lacks are skipped).
std::string FileCalls();

// One traced call: its name and the whole line (with -y, descriptors show
// their paths).
struct Call {
  std::string name, line;
};
std::vector<Call> ParseTrace(const std::string& text);

// Runs `job` cleanly under strace and returns its file calls, paths shown.
std::vector<Call> CleanTrace(const Job& job);

// 1-based number, among all calls named `name`, of the `nth` one (1-based)
// whose line contains `needle`; 0 when there is none.
int Invocation(const std::vector<Call>& calls, std::string_view name, std::string_view needle,
               int nth = 1);

// For each call name, the range of its invocations from the first call that
// mentions `start` to the end of the run.
std::map<std::string, std::pair<int, int>> InvocationsFrom(const std::vector<Call>& calls,
                                                           std::string_view start);

// The last row of the last snapshot that is not blank.
std::string LastRow(const testsupport::RunResult& r);

}  // namespace hardening
