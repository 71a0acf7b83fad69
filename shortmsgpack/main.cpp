// SMPACK: packs shortmsg.dat in the current directory after the sysop
// confirms with Y.
#include "console/console.h"
#include "console/help.h"
#include "files/dosfile.h"
#include "shortmsgpack/shortmsgpack.h"

namespace {

constexpr console::ProgramHelp kHelp{
    .name = "smpack",
    .synopsis = "",
    .description =
        "Packs shortmsg.dat in the current directory after Y is pressed (any other\n"
        "key packs nothing): entries the host deleted are dropped, the rest kept in\n"
        "order. When any were removed, the old file stays as shortmsg.bak and the\n"
        "packed copy takes its place; then a note to the sysop is appended.\n",
    .files =
        "  shortmsg.dat  read, replaced by the packed copy, and the note appended\n"
        "  shortmsg.new  written: the packed copy, renamed to shortmsg.dat\n"
        "  shortmsg.bak  written: the old shortmsg.dat (never replaced)\n",
    .environment = "",
    .exit_codes = "2 shortmsg.dat was not found\n",
    .interactive = true,
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = console::AnswerHelpOrVersion(argc, argv, kHelp)) return *code;
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  shortmsgpack::Run();
  console::Exit(0);
}
