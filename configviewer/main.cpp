// CFGVIEW: shows and edits the host's system configuration in Config.tg.
#include "configviewer/configviewer.h"
#include "console/console.h"
#include "files/dosfile.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  configviewer::Run();
  console::Exit(0);
}
