// VOTEBUL: writes VoteA.msg to VoteT.msg, one results bulletin per voting
// question in voting.dat.
#include "console/console.h"
#include "console/help.h"
#include "console/startup.h"
#include "votebulletins/votebulletins.h"

namespace {

// Start-up comes first: the shared console code gets the command line and this help text, and the
// bulletins are written only if it hands back no exit code. Run then does all the work on one
// state object that main owns.
constexpr console::ProgramHelp kHelp{
    .name = "votebul",
    .synopsis = "",
    .description =
        "Writes one results bulletin for each voting question in voting.dat in\n"
        "the current directory: VoteA.msg for question slot 1 to VoteT.msg for\n"
        "slot 20. Empty slots get no file, and an old bulletin of their letter is\n"
        "left alone. Each bulletin is replaced whole: written to a new file beside\n"
        "it, then renamed over the old one, which keeps its owner, group and mode.\n"
        "A bulletin name that is a link, a directory or not a regular file is\n"
        "refused with 5.\n",
    .files =
        "  voting.dat               read\n"
        "  VoteA.msg .. VoteT.msg   written: replaced whole, never emptied\n",
    .environment = "",
    .exit_codes = "2 voting.dat was not found\n",
    .interactive = false,
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = console::StartProgram(argc, argv, kHelp, console::KeyUse::kNoKeys))
    return *code;
  // Holds all 20 records by value, 20 x 1174 = 23480 bytes, zeroed here so that a slot the file
  // does not reach counts as not in use.
  votebulletins::VoteBulletinsState state;
  votebulletins::Run(state);
  console::Exit(0);
}
