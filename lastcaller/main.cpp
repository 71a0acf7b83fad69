// CALLBUL bulletin-name: writes the last-caller bulletin bulletin-name.msg
// from the first record of Laston.dat.
#include "console/console.h"
#include "lastcaller/lastcaller.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  lastcaller::Run();
  console::Exit(0);
}
