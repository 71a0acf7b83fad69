// The main of every seed program: the sample writers' registrations land in
// a table here instead of in the sample generator, their bytes are kept in
// memory, and MakeSeeds writes the seeds.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "fuzz/support/seeds.h"
#include "samples/board.h"

namespace samples {
namespace {

// Built on first call, because registrations made by static objects in other source files may run
// before this file's own globals are constructed.
std::vector<Writer>& Writers() {
  static std::vector<Writer> writers;
  return writers;
}

fuzzseeds::Samples& Captured() {
  static fuzzseeds::Samples files;
  return files;
}

}  // namespace

Registration::Registration(const char*, Writer writer) { Writers().push_back(writer); }

// Ignores the directory, so nothing reaches the disk here; a second file of the same name replaces
// the first.
void WriteBytes(const std::string&, std::string_view name, std::string_view bytes) {
  Captured()[std::string(name)] = std::string(bytes);
}

}  // namespace samples

namespace fuzzseeds {
namespace {

std::string g_dir;

// 64-bit FNV-1a. The unsigned cast keeps bytes from 0x80 up from sign-extending into the high
// bits, so names don't depend on char's signedness.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

void Add(std::string_view bytes) {
  // Needs 23 bytes: 6 for "/seed-", 16 hex digits and the terminator.
  char name[32];
  std::snprintf(name, sizeof name, "/seed-%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
  const std::string path = g_dir + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test below also catches a write that fails only then.
  out.close();
  if (!out) {
    std::fprintf(stderr, "seed: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Sample(const Samples& samples, std::string_view name) {
  auto it = samples.find(name);
  return it == samples.end() ? std::string() : it->second;
}

}  // namespace fuzzseeds

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  fuzzseeds::g_dir = argv[1];
  // An existing directory is reused, but missing parents are not created.
  if (::mkdir(argv[1], 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "seed: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  // Must finish before MakeSeeds, which reads what the writers captured.
  for (samples::Writer writer : samples::Writers()) writer(fuzzseeds::g_dir);
  fuzzseeds::MakeSeeds(samples::Captured());
  return 0;
}
