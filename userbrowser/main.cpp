// USERVIEW: summary, browser and status-flag editor over users.dat in the
// current directory.
#include "console/console.h"
#include "console/help.h"
#include "console/startup.h"
#include "userbrowser/userbrowser.h"

namespace {

constexpr console::ProgramHelp kHelp{
    .name = "userview",
    .synopsis = "",
    .description =
        "Counts the board's users by sex, browses every user's name and eight\n"
        "status flags, and toggles and saves those flags. Run it in the directory\n"
        "that holds users.dat; a menu offers A (summary), B (browser, E to edit)\n"
        "and Q (quit).\n",
    .files =
        "  users.dat  read; a save re-reads the user's status-flag byte under a lock\n"
        "             and changes only the flags toggled\n",
    .environment = "",
    .exit_codes = "2 users.dat was not found\n",
    .interactive = true,
};

}  // namespace

int main(int argc, char** argv) {
  // A value here means start-up has already settled the run, so it becomes the exit code and the
  // menu is not reached.
  if (const auto code = console::StartProgram(argc, argv, kHelp)) return *code;
  // One state for the whole run: each menu choice receives it by reference, so nothing is held in
  // globals of the screens.
  userbrowser::UserViewState state;
  userbrowser::Run(state);
  // Reached only after Q at the menu has ended Run.
  console::Exit(0);
}
