// SMPACK: packs shortmsg.dat in the current directory after the sysop
// confirms with Y.
#include "console/console.h"
#include "files/dosfile.h"
#include "shortmsgpack/shortmsgpack.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  shortmsgpack::Run();
  console::Exit(0);
}
