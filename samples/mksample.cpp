// mksample DIR: writes the sample board (display files and data files) into
// DIR, creating it when needed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "samples/board.h"

namespace samples {
namespace {

std::vector<std::pair<const char*, Writer>>& Writers() {
  static std::vector<std::pair<const char*, Writer>> writers;
  return writers;
}

}  // namespace

Registration::Registration(const char* name, Writer writer) { Writers().emplace_back(name, writer); }

void WriteBytes(const std::string& dir, std::string_view name, std::string_view bytes) {
  std::string path = dir + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace samples

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: mksample DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "mksample: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  for (const auto& [name, writer] : samples::Writers()) {
    writer(dir);
    std::printf("%s/%s\n", dir.c_str(), name);
  }
  return 0;
}
