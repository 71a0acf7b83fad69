// CFGVIEW: shows and edits the host's system configuration in Config.tg.
#include "configviewer/configviewer.h"
#include "console/console.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  configviewer::Run();
  console::Exit(0);
}
