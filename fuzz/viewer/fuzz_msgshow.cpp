// MSGSHOW's display loop over any display file: colour codes, macro codes,
// modifiers, paging and abort, run on the headless screen with a few sample
// values replaced. The first byte picks a key script, the rest is the
// file. The run ends at the file's end, after an abort, or when the keys run
// out at a wait (as after Ctrl-Break); it never fails otherwise, and leaves
// the loop's and the formatting state in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/inprocess.h"
#include "fuzz/viewer/keyscripts.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* kDisplayFile = "t.msg";

// Sample values that reach further than the built-in ones: a pause text that
// wraps and holds codes, a name in mixed capitals, a value near the limit.
// (msgshow.cfg itself has its own target; these are set as it would set them.)
void SetSampleValues(viewer::ViewerState& s) {
  s.MacroTable[static_cast<std::size_t>(viewer::MacroIndex('S', 'P'))] = viewer::Text(
      "`1EPaused - press a key to go on, or two to stop. |0C~UF~EC10 ~SP!" + std::string(40, '.'));
  s.MacroTable[static_cast<std::size_t>(viewer::MacroIndex('U', 'F'))] =
      viewer::Text("dANA mERRIT o'NEIL");
  s.MacroTable[static_cast<std::size_t>(viewer::MacroIndex('S', 'A'))] =
      viewer::Text(std::string(250, 'x'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Only the fixed clock: no TG, TELEGARD or BBS, so no msgshow.cfg is read.
  clearenv();
  ::setenv("SYSOPKIT_CLOCK", "2000-01-01 00:00:00", 1);
  fuzzsupport::EnterWorkDir("msgshow", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const std::string_view keys = viewerfuzz::kKeyScripts[data[0] % viewerfuzz::kKeyScripts.size()];
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile(kDisplayFile, data + 1, size - 1);
  viewer::ViewerState s;
  const int code = fuzzsupport::RunProgram(keys, [&s] {
    viewer::InitMacroTable(s);
    SetSampleValues(s);
    s.DisplayFileName = kDisplayFile;
    viewer::ShowDisplayFile(s);
  });
  FUZZ_CHECK(code == 0 || code == 255, "exit code %d", code);
  FUZZ_CHECK(s.LineCount < viewer::kLinesPerPage, "line count %d", s.LineCount);
  FUZZ_CHECK(s.ModifierWidth <= 99, "width %d", s.ModifierWidth);
  return 0;
}
