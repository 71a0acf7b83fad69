// msgshow: shows a display file the way a caller would see it.
#include "console/console.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  viewer::Run();
  console::Exit(0);
}
