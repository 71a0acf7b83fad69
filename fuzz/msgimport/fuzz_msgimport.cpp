// msgimport over any input: the first byte picks the kind of input, iCE
// colours and --crop, the rest is the file. The import never fails but for
// art too wide without --crop; its display file holds control bytes only
// where the writer puts them; and when the picture fits on the screen,
// MSGSHOW's own display loop shows it cell for cell as the grid holds it,
// the glyphs it cannot draw as their look-alikes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "fuzz/support/inprocess.h"
#include "msgimport/display_writer.h"
#include "msgimport/program.h"
#include "msgrender/formats.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* kDisplayFile = "t.msg";
constexpr msgimport::Source kSources[] = {msgimport::Source::kAnsi, msgimport::Source::kPcboard,
                                          msgimport::Source::kPipe, msgimport::Source::kText};

bool IsLeader(char c) { return c == '`' || c == '|' || c == '~'; }

// Bell, line feed and carriage return never stand alone; a backspace only
// follows a leader (or the backspace after one).
void CheckControls(const std::string& d) {
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char c = d[i];
    FUZZ_CHECK(c != 7, "a bell at %zu", i);
    if (c == '\r') FUZZ_CHECK(i + 1 < d.size() && d[i + 1] == '\n', "a lone CR at %zu", i);
    if (c == '\n') FUZZ_CHECK(i > 0 && d[i - 1] == '\r', "a lone LF at %zu", i);
    if (c == 8) {
      FUZZ_CHECK(i > 0 && (IsLeader(d[i - 1]) || (d[i - 1] == 8 && i > 1 && IsLeader(d[i - 2]))),
                 "a backspace after no leader at %zu", i);
    }
  }
}

// The glyph MSGSHOW shows for a grid cell in column `column` (from 1).
std::uint8_t Shown(std::uint8_t glyph, int column) {
  const bool never = glyph == 7 || glyph == 8 || glyph == 10 || glyph == 13;
  if (never || (glyph == 26 && column == 80)) return console::Cp437LookAlike(glyph);
  return glyph;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  clearenv();
  ::setenv("SYSOPKIT_CLOCK", "2000-01-01 00:00:00", 1);
  fuzzsupport::EnterWorkDir("msgimport", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const msgimport::Source source = kSources[data[0] & 3];
  const bool ice = (data[0] & 4) != 0;
  const bool crop = (data[0] & 8) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  msgimport::Import result;
  std::string error;
  if (!msgimport::ImportArt(bytes, source, crop, ice, &result, &error)) {
    FUZZ_CHECK(!crop, "refused: %s", error.c_str());
    return 0;
  }
  long substituted = 0;
  const std::string display = msgimport::DisplayFile(result.grid, result.ice, &substituted);
  CheckControls(display);
  const msgimport::Grid& grid = result.grid;
  if (grid.rows() > 23) return 0;  // the screen would scroll

  // Paging and abort off, which the two codes do without writing anything.
  const fuzzsupport::InputFiles board;
  const std::string file = "~DD~DA" + display;
  fuzzsupport::WriteFile(kDisplayFile, reinterpret_cast<const std::uint8_t*>(file.data()),
                         file.size());
  viewer::ViewerState s;
  const int code = fuzzsupport::RunProgram("", [&s] {
    viewer::InitMacroTable(s);
    s.DisplayFileName = kDisplayFile;
    viewer::ShowDisplayFile(s);
  });
  FUZZ_CHECK(code == 0, "exit code %d", code);
  const console::Screen& screen = console::ScreenModel();
  const int width = grid.stored();
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      console::Cell want{};
      if (r <= grid.rows() && c <= width) want = grid.row(r - 1)[c - 1];
      want.ch = Shown(want.ch, c);
      const console::Cell got = screen.at(c, r);
      const bool same = got == want || (msgrender::IsBareBlank(got, result.ice) &&
                                        msgrender::IsBareBlank(want, result.ice));
      FUZZ_CHECK(same, "cell %d,%d shows %02x in %02x, the art has %02x in %02x", c, r, got.ch,
                 got.attr, want.ch, want.attr);
    }
  }
  return 0;
}
