// CFGVIEW: shows and edits the host's system configuration in Config.tg.
#include "configviewer/configviewer.h"
#include "console/console.h"
#include "console/help.h"
#include "console/startup.h"

namespace {

// The interactive flag describes a program that waits for keys, as the menu run by Run does.
constexpr console::ProgramHelp kHelp{
    .name = "cfgview",
    .synopsis = "",
    .description =
        "Shows the host's system configuration: its version, the board\n"
        "information and thirteen paths. A new board name (A) and menu path (B)\n"
        "are kept in memory until C saves them; Q leaves. Run it in the directory\n"
        "that holds Config.tg.\n",
    .files =
        "  Config.tg  read; a save re-reads the record under a lock and writes only\n"
        "             the fields set (length byte and characters)\n",
    .environment = "",
    .exit_codes = "2 Config.tg was not found\n",
    .interactive = true,
};

}  // namespace

int main(int argc, char** argv) {
  // A code returned here ends the process before the state exists, so Config.tg is neither read
  // nor written on that path.
  if (const auto code = console::StartProgram(argc, argv, kHelp)) return *code;
  configviewer::ConfigViewerState state;
  configviewer::Run(state);
  // Exit does not return: it draws the last frame and hands the terminal back, which a plain
  // return would not ask for.
  console::Exit(0);
}
