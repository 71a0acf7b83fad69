// CALLBUL bulletin-name: writes the last-caller bulletin bulletin-name.msg
// from the first record of Laston.dat.
#include "console/console.h"
#include "console/help.h"
#include "console/startup.h"
#include "lastcaller/lastcaller.h"

namespace {

// StartProgram receives this text along with the command line. The interactive field is false, in
// step with the kNoKeys argument passed in main; change both together.
constexpr console::ProgramHelp kHelp{
    .name = "callbul",
    .synopsis = "NAME",
    .description =
        "Writes the last-caller bulletin NAME.msg, a display file of eight lines,\n"
        "from the first record of Laston.dat in the current directory. NAME may\n"
        "carry a drive and directory (quote backslashes in the shell); .msg is\n"
        "always added. Without NAME it shows how to use it and touches no file.\n"
        "The bulletin is replaced whole: written to a new file beside it, then\n"
        "renamed over the old one, which keeps its owner, group and mode. A NAME.msg\n"
        "that is a link, a directory or not a regular file is refused with 5.\n",
    .files =
        "  Laston.dat  read\n"
        "  NAME.msg    written: replaced whole, never emptied\n",
    .environment = "",
    .exit_codes = "2 Laston.dat was not found\n",
    .interactive = false,
};

}  // namespace

int main(int argc, char** argv) {
  // A returned code means the run is already over, and main passes it on before any state exists
  // or any file is opened. An empty result lets the bulletin steps go ahead.
  if (const auto code = console::StartProgram(argc, argv, kHelp, console::KeyUse::kNoKeys))
    return *code;
  lastcaller::LastCallerState state;
  lastcaller::Run(state);
  // A run that gets through all its steps ends here with code 0.
  console::Exit(0);
}
