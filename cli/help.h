// sysopkit's --help text and the help of each command.
#pragma once

#include "console/help.h"

namespace cli {

const console::ProgramHelp& ProgramHelpText();

}  // namespace cli
