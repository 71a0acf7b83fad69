// The programs' common start.
#include "console/startup.h"

#include "files/locks.h"
#include "files/replacement.h"

namespace console {

std::optional<int> StartProgram(int argc, char** argv, const ProgramHelp& help, KeyUse keys) {
  // This tests whether a code is present, not its value, so exit code 0 also returns here, before
  // Init starts the console.
  if (const auto code = AnswerHelpOrVersion(argc, argv, help)) return code;
  Init(argc, argv, keys);
  files::SetCancelCheck(BreakPending);
  SetExitCleanup(files::RemoveTemporaries);
  return std::nullopt;
}

}  // namespace console
