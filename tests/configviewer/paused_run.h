// Runs a built program on the headless console and does something to its
// files while it waits for a key: between the program's loading a file and
// its writing it back, for example.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace cfgviewtest {

struct PausedRun {
  int exit_code = -1;
  std::string err;
  std::vector<testsupport::Snapshot> snapshots;
  std::string skipped;  // why the run could not be paused, when it could not
};

// Runs `program` in `cwd` with the key script `keys`. `between` runs once
// the program has shown snapshot number `after` (a key wait) and before it
// can take the keys of its next wait: the snapshots go through a pipe too
// small to hold one whole snapshot, so the program stays blocked in writing
// the next one until this side reads it.
PausedRun RunPausing(const std::string& program, const std::string& cwd, const std::string& keys,
                     int after, const std::function<void()>& between);

}  // namespace cfgviewtest
