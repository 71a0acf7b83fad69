// The msgshow.cfg reader over any bytes, against a model of the line rules
// written here over the whole file at once: the three leading characters
// taken whatever they are, the value up to 255 characters kept exactly, one
// line feed after a carriage return belonging to the line end, a 26 where a
// line starts or inside a value ending the file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/inprocess.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint8_t kEnd = 26;

// The table the file should give, entry by entry.
std::array<std::string_view, viewer::kMacroCount> Model(const std::uint8_t* d, std::size_t n) {
  std::array<std::string_view, viewer::kMacroCount> table;
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = viewer::kMacroDefaults[i].value;
  std::size_t p = 0;
  while (p < n && d[p] != kEnd) {
    std::uint8_t lead[3];
    for (std::uint8_t& c : lead) c = p < n ? d[p++] : kEnd;
    const std::size_t start = p;
    while (p < n && d[p] != 13 && d[p] != kEnd && p - start < 255) ++p;
    const std::string_view value(reinterpret_cast<const char*>(d + start), p - start);
    while (p < n && d[p] != 13 && d[p] != kEnd) ++p;
    if (p < n && d[p] == 13) {
      ++p;
      if (p < n && d[p] == 10) ++p;
    }
    if (lead[0] == ';') continue;
    const int entry = viewer::MacroIndex(lead[0], lead[1]);
    if (entry >= 0) table[static_cast<std::size_t>(entry)] = value;
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::EnterWorkDir("msgshowcfg", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile("msgshow.cfg", data, size);
  // The reader writes nothing to the screen, so the console is not
  // restarted; a read failure would end the run through the exit hook.
  viewer::ViewerState s;
  s.MacroTable = viewer::BuiltInValues();
  s.ConfigFileName = "msgshow.cfg";
  try {
    viewer::ReadConfigFile(s);
  } catch (const fuzzsupport::ProgramExit& e) {
    FUZZ_CHECK(false, "exit code %d", e.code);
  }
  const auto want = Model(data, size);
  for (std::size_t i = 0; i < viewer::kMacroCount; ++i) {
    FUZZ_CHECK(s.MacroTable[i].view() == want[i], "entry %s differs from the model",
               viewer::kMacroDefaults[i].key);
  }
  return 0;
}
