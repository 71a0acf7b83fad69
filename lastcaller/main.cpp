// CALLBUL bulletin-name: writes the last-caller bulletin bulletin-name.msg
// from the first record of Laston.dat.
#include "console/console.h"
#include "files/dosfile.h"
#include "lastcaller/lastcaller.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  lastcaller::Run();
  console::Exit(0);
}
