// The seed programs' and sample writers' hooks, kept in memory.
#include "tests/support/seeds.h"

#include "fuzz/support/seeds.h"
#include "samples/board.h"

namespace samples {
namespace {
// Built on first use, so a Registration constructed during another source file's static
// initialization still finds a live vector to push into.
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
void WriteBytes(const std::string&, std::string_view name, std::string_view bytes) {
  // Keyed by name alone; a second write under the same name replaces the first.
  Captured()[std::string(name)] = std::string(bytes);
}
}  // namespace samples

namespace fuzzseeds {
namespace {
std::vector<std::string>& Seeds() {
  static std::vector<std::string> seeds;
  return seeds;
}
}  // namespace
void Add(std::string_view bytes) { Seeds().emplace_back(bytes); }
std::string Sample(const Samples& samples, std::string_view name) {
  auto it = samples.find(name);
  // An unknown name yields an empty string, the same as a sample with no bytes.
  return it == samples.end() ? std::string() : it->second;
}
}  // namespace fuzzseeds

namespace testsupport {

const std::vector<std::string>& FuzzSeeds() {
  // The static's initializer runs once, so repeated calls don't append the seeds again.
  static const bool made = [] {
    // The writers go first because they fill the map that MakeSeeds is handed.
    for (samples::Writer w : samples::Writers()) w("");
    fuzzseeds::MakeSeeds(samples::Captured());
    return true;
  }();
  (void)made;
  return fuzzseeds::Seeds();
}

}  // namespace testsupport
