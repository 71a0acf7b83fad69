// SMPACK: packs shortmsg.dat in the current directory after the sysop
// confirms with Y.
#include "console/console.h"
#include "console/help.h"
#include "console/startup.h"
#include "shortmsgpack/shortmsgpack.h"

namespace {

// The exit codes and the environment setting quoted here are literal text, while the behaviour
// lives in shortmsgpack.cpp, so a change there must be repeated here by hand. 33 is what a lock
// violation ends with and 5 an access refusal; the setting counts only when it is exactly 1, so
// "yes" still waits for writers. Designated initializers must keep the order in which ProgramHelp
// declares its members.
constexpr console::ProgramHelp kHelp{
    .name = "smpack",
    .synopsis = "",
    .description =
        "Packs shortmsg.dat in the current directory after Y is pressed (any other\n"
        "key packs nothing): entries the host deleted are dropped, the rest kept in\n"
        "order. When any were removed, the old file stays as shortmsg.bak and the\n"
        "packed copy takes its place, with the old file's owner, group and mode;\n"
        "then a note to the sysop is appended. shortmsg.dat stays locked from the\n"
        "pass to the note, and entries the host appends meanwhile are packed too.\n"
        "A lock the host holds is waited for about 3 seconds, then the run ends with\n"
        "33, and so does a second smpack started while one packs. A stale\n"
        "shortmsg.new that a new file must not be written through is removed first;\n"
        "a read-only one or a directory stops the run with 5. Other processes that\n"
        "keep shortmsg.dat open for writing stop it with 33 after the same wait.\n"
        "An existing shortmsg.bak stops a pack that removes entries with 5,\n"
        "shortmsg.dat unchanged; one that is a second name of shortmsg.dat, left by\n"
        "a pack killed outright, is removed with a notice and the pack goes on.\n",
    .files =
        "  shortmsg.dat  read, replaced by the packed copy, and the note appended\n"
        "  shortmsg.new  written: the packed copy, renamed to shortmsg.dat (left\n"
        "                behind when shortmsg.bak exists)\n"
        "  shortmsg.bak  written: the old shortmsg.dat (never replaced)\n",
    .environment =
        "  SYSOPKIT_PACK_BESIDE_WRITERS=1  pack although other processes hold\n"
        "                                  shortmsg.dat open for writing\n",
    .exit_codes = "2 shortmsg.dat was not found\n",
    .interactive = true,
};

}  // namespace

int main(int argc, char** argv) {
  // A value here means the run is already settled, and returning it before Run keeps the screen,
  // the prompt and shortmsg.dat untouched.
  if (const auto code = console::StartProgram(argc, argv, kHelp)) return *code;
  // With ten entries, four of them deleted, six are kept and the appended note makes seven.
  shortmsgpack::Run();
  // Run returns nothing, so a declined prompt also ends with 0.
  console::Exit(0);
}
