// VOTEBUL: writes VoteA.msg to VoteT.msg, one results bulletin per voting
// question in voting.dat.
#include "console/console.h"
#include "files/dosfile.h"
#include "votebulletins/votebulletins.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  votebulletins::Run();
  console::Exit(0);
}
