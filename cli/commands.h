// sysopkit's commands. Each takes the words after its name and returns the
// exit code; a failure of a file call ends the run with its DOS error, as
// in the programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"

namespace cli {

using Words = std::vector<std::string>;

// A command line that cannot run: one line on standard error, exit 1.
inline constexpr int kUsageExit = 1;
int UsageError(std::string_view why);
// A finding or refusal that is not a file failure: the line on standard
// error, exit 1.
int Refuse(std::string_view why);

// Takes --json and --csv out of `words` (those `allowed`); a second format,
// or one the command does not have, is a usage error (false).
bool TakeFormat(Words& words, bool json, bool csv, Format* format, int* exit_code);
// Takes `flag` out of `words`; true when it was there.
bool TakeFlag(Words& words, std::string_view flag);
// Any word left that starts with "-" is an unknown option.
bool NoOptionsLeft(const Words& words, int* exit_code);

int Users(Words words);
int Config(Words words);
int LastCaller(Words words);
int Votes(Words words);
int Messages(Words words);
int Pack(Words words);
int Check(Words words);
int Help(Words words);

// The local time of a stored time stamp in ISO 8601, "1996-07-04T14:30:00".
std::string IsoTime(std::int32_t seconds);

}  // namespace cli
