// mksample DIR (installed as sysopkit-mksample): writes the sample board (display files and data
// files) into DIR, creating it when needed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/version.h"
#include "files/doserror.h"
#include "files/errors.h"
#include "samples/board.h"

namespace samples {
namespace {

// The list is built on the first call, so a registration in another source file can add to it
// during start-up, whichever file is initialised first. A plain global might not exist yet at that
// point.
std::vector<std::pair<const char*, Writer>>& Writers() {
  static std::vector<std::pair<const char*, Writer>> writers;
  return writers;
}

}  // namespace

Registration::Registration(const char* name, Writer writer) {
  // Keeps the name's pointer, not its text, so the name must last for the whole run, as a string
  // literal does.
  Writers().emplace_back(name, writer);
}

// The failure line every program writes, with the DOS error that the
// failed call's errno stands for.
void SayFailure(std::string_view op, const std::string& path, int otherwise) {
  const int code = files::DosErrorFromErrno(errno, otherwise);
  std::fputs(files::FailureLine(program_invocation_short_name, op, path, code).c_str(), stderr);
}

void WriteBytes(const std::string& dir, std::string_view name, std::string_view bytes) {
  std::string path = dir + "/" + std::string(name);
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    SayFailure("create", path, files::kAccessDenied);
    std::exit(1);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    SayFailure("write", path, files::kDiskWriteError);
    std::exit(1);
  }
}

}  // namespace samples

namespace {

constexpr const char* kUsage =
    "Usage: %s DIR\n"
    "       %s --help | --version\n"
    "\n"
    "Writes the sample board into DIR, creating it when needed: the data files,\n"
    "three display files and msgshow.cfg. Files of those names in DIR are\n"
    "replaced. Each file written is listed on standard output.\n"
    "\n"
    "Exit status: 0 written, 1 a file or DIR could not be written, 2 not one DIR.\n";

}  // namespace

int main(int argc, char** argv) {
  // Installed as sysopkit-mksample: the texts name the program as it was run.
  const char* slash = std::strrchr(argv[0], '/');
  const char* self = slash ? slash + 1 : argv[0];
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(kUsage, self, self);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (sysopkit) %s\n", self, console::kVersion);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s DIR\n", files::PrintableName(self).c_str());
    return 2;
  }
  std::string dir = argv[1];
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    // A folder on the way that is missing: the path is not found.
    if (errno == ENOENT) errno = ENOTDIR;
    samples::SayFailure("create", dir, files::kAccessDenied);
    return 1;
  }
  for (const auto& [name, writer] : samples::Writers()) {
    writer(dir);
    std::printf("%s/%s\n", dir.c_str(), name);
  }
  return 0;
}
