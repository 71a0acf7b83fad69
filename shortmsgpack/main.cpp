// SMPACK: packs shortmsg.dat in the current directory after the sysop
// confirms with Y.
#include "console/console.h"
#include "shortmsgpack/shortmsgpack.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  shortmsgpack::Run();
  console::Exit(0);
}
