// The start of every program that draws on the console: one call in each
// main().
#pragma once

#include <optional>

#include "console/console.h"
#include "console/help.h"

namespace console {

// Answers --help and --version from `help` and gives the exit code (the
// program then returns it); otherwise starts the console (`keys`: whether
// the program reads keys), makes the file layer's waits give up on
// Ctrl-Break, and has every way out remove unfinished replacements first,
// then gives nothing.
std::optional<int> StartProgram(int argc, char** argv, const ProgramHelp& help,
                                KeyUse keys = KeyUse::kNeedsKeys);

}  // namespace console
