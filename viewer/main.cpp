// msgshow: shows a display file the way a caller would see it.
#include "console/console.h"
#include "files/dosfile.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  // File waits give up on Ctrl-Break; unfinished replacements go on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  viewer::Run();
  console::Exit(0);
}
