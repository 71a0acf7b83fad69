// The one line every program writes on standard error for a failure:
// "PROG: WHAT FAILED: WHY (DOS error N)", WHY the error's words
// (files/doserror.h). Names
// in the line are full paths with their control bytes and bytes that are
// not UTF-8 shown escaped, so a hostile name cannot move the cursor, retitle
// or clear the terminal that reads the line.
#pragma once

#include <string>
#include <string_view>

#include "files/doserror.h"

namespace files {

// `text` safe to print on a terminal, escaped the way `ls -b` shows names:
// \a \b \t \n \v \f \r for those controls, a backslash as two, and every
// other control byte (C0, DEL, the C1 controls in their UTF-8 form) and
// every byte that is not part of valid UTF-8 as a backslash and three octal
// digits (ESC is \033, 0xFF is \377). Printable UTF-8 passes unchanged.
std::string PrintableName(std::string_view text);

// A DOS name as the full path it stands for in a message: the drive letter
// dropped, backslashes as slashes, a relative name joined to the current
// directory. Not escaped.
std::string FullPath(std::string_view dos_name);

// What the line calls the standard streams when they are what failed; they
// are no file names and stay as they are.
inline constexpr std::string_view kStandardInput = "standard input";
inline constexpr std::string_view kStandardOutput = "standard output";

// The line for a failure, line end included. `op` is what was being done
// ("open", "create", "rename", ...) and `names` the file it was done to, or
// "OLD to NEW" for a rename; each name is shown as its full path, escaped.
// An empty `names` makes the line "OP failed". `why` replaces the error's
// words when the cause is something more precise (already escaped).
std::string FailureLine(std::string_view program, std::string_view op, std::string_view names,
                        int code, std::string_view why = {});

// The line from its parts, line end included: `what` says what failed
// ("cannot write standard output") and `why` the cause, both already
// escaped; `why` empty gives the error's words.
std::string FailureText(std::string_view program, std::string_view what, std::string_view why,
                        int code);

// "FULL PATH already exists", escaped: the cause of a failure to make a
// name that another file already has.
std::string AlreadyExists(std::string_view dos_name);

}  // namespace files
