// msgrender: renders display files to ANSI art, UTF-8 text, a web page or
// a PNG image.
#include <vector>

#include "msgrender/program.h"

int main(int argc, char** argv) {
  return msgrender::Main(std::vector<std::string>(argv + 1, argv + argc));
}
