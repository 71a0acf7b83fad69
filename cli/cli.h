// sysopkit's command line: the board directory (-C DIR), the command and
// its words.
#pragma once

namespace cli {

int Main(int argc, char** argv);

}  // namespace cli
