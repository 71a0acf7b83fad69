// msgimport: ANSI art and other boards' colour codes into display files.
#include <string>
#include <vector>

#include "msgimport/program.h"

int main(int argc, char** argv) {
  return msgimport::Main(std::vector<std::string>(argv + 1, argv + argc));
}
