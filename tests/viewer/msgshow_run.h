// Running the built msgshow on the headless console over display files
// written into a fresh temporary directory.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"

namespace viewertest {

// How msgshow is run: Show().Keys("|x").Env("TG", dir).
struct Show {
  std::string keys;                        // SYSOPKIT_KEYS
  std::map<std::string, std::string> env;  // further variables
  std::string clock = "2000-01-01 00:00:00";

  Show& Keys(std::string k) {
    keys = std::move(k);
    return *this;
  }
  Show& Env(const std::string& name, std::string value) {
    env[name] = std::move(value);
    return *this;
  }
  Show& Clock(std::string c) {
    clock = std::move(c);
    return *this;
  }
};

inline testsupport::RunResult RunMsgShow(const testsupport::TempDir& dir,
                                         const std::vector<std::string>& args,
                                         const Show& show = {}) {
  testsupport::RunOptions o;
  o.args = args;
  o.cwd = dir.path();
  o.keys = show.keys;
  o.env = show.env;
  o.clock = show.clock;
  return testsupport::RunProgram(MSGSHOW, o);
}

// Writes `content` as t.msg and shows it with the parameter "t".
inline testsupport::RunResult ShowText(const std::string& content, const Show& show = {}) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "t.msg", content);
  return RunMsgShow(dir, {"t"}, show);
}

// The snapshots taken at key waits.
inline std::vector<testsupport::Snapshot> Waits(const testsupport::RunResult& r) {
  std::vector<testsupport::Snapshot> waits;
  for (const auto& s : r.snapshots) {
    if (s.kind == "wait") waits.push_back(s);
  }
  return waits;
}

// Lines "L01".."Ln", each ended by a carriage return and a line feed.
inline std::string NumberedLines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += 'L';
    text += static_cast<char>('0' + i / 10);
    text += static_cast<char>('0' + i % 10);
    text += "\r\n";
  }
  return text;
}

}  // namespace viewertest
