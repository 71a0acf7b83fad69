// USERVIEW: summary, browser and status-flag editor over users.dat in the
// current directory.
#include "console/console.h"
#include "userbrowser/userbrowser.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  userbrowser::Run();
  console::Exit(0);
}
