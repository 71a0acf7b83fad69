// USERVIEW: summary, browser and status-flag editor over users.dat in the
// current directory.
#include "console/console.h"
#include "files/dosfile.h"
#include "userbrowser/userbrowser.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  userbrowser::Run();
  console::Exit(0);
}
