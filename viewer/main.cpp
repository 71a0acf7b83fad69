// msgshow: shows a display file the way a caller would see it.
#include "console/console.h"
#include "console/help.h"
#include "console/startup.h"
#include "viewer/viewer.h"

namespace {

// Designated initialisers must follow the order in which ProgramHelp declares its members, so a
// new one has to go in at its declared place. The exit codes listed here are only text: changing
// them changes nothing in what the program returns.
constexpr console::ProgramHelp kHelp{
    .name = "msgshow",
    .synopsis = "FILENAME[.msg]",
    .description =
        "Shows a display file on an 80x25 PC text screen the way a caller sees it:\n"
        "colour codes applied, macro codes filled from sample values, a pause every\n"
        "24 lines, and a key pressed while the text runs stops it. FILENAME is tried\n"
        "as typed, then with .msg added; names match without regard to case, and a\n"
        "drive letter and backslashes are accepted (quote them in the shell).\n",
    .files =
        "  FILENAME, FILENAME.msg  read: the display file\n"
        "  msgshow.cfg             read: sample values, in the directory named by\n"
        "                          TG, TELEGARD or BBS\n",
    .environment = "  TG, TELEGARD, BBS  the directory of msgshow.cfg (the last one set)\n",
    .exit_codes =
        "1 no FILENAME given (usage shown)\n"
        "2 the display file was not found\n",
    .interactive = true,
};

}  // namespace

int main(int argc, char** argv) {
  // A value from StartProgram ends the program at once with that exit code, before any viewer
  // state exists; only an empty result lets the viewer run.
  if (const auto code = console::StartProgram(argc, argv, kHelp)) return *code;
  viewer::ViewerState state;
  viewer::Run(state);
  console::Exit(0);
}
