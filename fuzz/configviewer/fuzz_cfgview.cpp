// CFGVIEW over any Config.tg, with one key script that visits every screen,
// keeps both fields once with Enter, then renames the board, changes the
// menu path past its capacity and saves. A file shorter than the record
// fails with 100 and is left as it was; any other file ends with exactly
// the two edits in its first 8612 bytes and its tail and length unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "configviewer/configviewer.h"
#include "fuzz/support/inprocess.h"

namespace {

constexpr const char* kFile = "Config.tg";
const std::string kNewName = "Fuzzed Board";
const std::string kNewPath(100, 'P');
const std::string kKeys = "A|\\r|B|\\r|A|" + kNewName + "\\r|B|" + kNewPath + "\\r|C|Y|Q";

// The field written as an edit does: length byte and characters, the
// field's later bytes kept.
void Store(std::string& bytes, std::size_t offset, std::size_t capacity, const std::string& text) {
  const std::size_t len = text.size() < capacity ? text.size() : capacity;
  bytes[offset] = static_cast<char>(len);
  bytes.replace(offset + 1, len, text.substr(0, len));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::EnterWorkDir("cfgview", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile(kFile, data, size);
  configviewer::ConfigViewerState state;
  const int code = fuzzsupport::RunProgram(kKeys, [&state] { configviewer::Run(state); });

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view after = fuzzsupport::ViewFile(kFile);
  if (size < configviewer::kConfigRecSize) {
    FUZZ_CHECK(code == 100, "exit code %d for a file of %zu bytes", code, size);
    FUZZ_CHECK(after == input, "a short Config.tg was changed");
    return 0;
  }
  FUZZ_CHECK(code == 0, "exit code %d", code);
  // Kept from input to input, so the copy reuses its storage.
  static auto* expected_bytes = new std::string;
  std::string& expected = *expected_bytes;
  expected.assign(input);
  Store(expected, configviewer::kBbsNameOffset, configviewer::kBbsNameCapacity, kNewName);
  Store(expected, configviewer::kMenuPathOffset, configviewer::kMenuPathCapacity, kNewPath);
  FUZZ_CHECK(after == expected, "Config.tg differs from the input with the two edits");
  return 0;
}
