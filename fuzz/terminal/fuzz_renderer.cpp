// The renderer over any screen contents: whatever bytes a display file,
// user name or voting answer puts on the screen, the terminal receives only
// the renderer's own sequences (cursor moves, SGR, erase, insert line,
// scroll margins, cursor visibility), CR, LF, BEL and UTF-8 glyphs of code
// page 437, and it ends up showing the model.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "fuzz/support/inprocess.h"
#include "fuzz/terminal/screenops.h"
#include "tests/terminal/fake_terminal.h"

namespace {

// The UTF-8 text of every code page 437 glyph, by byte.
struct GlyphText {
  unsigned char bytes[console::kGlyphBytes];
  std::size_t size;
};
const GlyphText* GlyphTexts() {
  static const GlyphText* texts = [] {
    auto* t = new GlyphText[256];
    for (int b = 0; b < 256; ++b) {
      const std::string_view glyph = console::Cp437Utf8(static_cast<std::uint8_t>(b));
      t[b].size = glyph.size();
      std::memcpy(t[b].bytes, glyph.data(), glyph.size());
    }
    return t;
  }();
  return texts;
}

bool SameText(const unsigned char* u, std::size_t n, const GlyphText& glyph) {
  if (glyph.size != n) return false;
  for (std::size_t k = 0; k < n; ++k)
    if (u[k] != glyph.bytes[k]) return false;
  return true;
}

// Whether the n bytes at u are the UTF-8 text of a code page 437 glyph.
bool IsGlyph(const unsigned char* u, std::size_t n) {
  const GlyphText* texts = GlyphTexts();
  // The byte of the glyph of the shortest form of a code point, where the
  // test terminal's table knows one; otherwise every glyph is tried.
  const char32_t cp = termtest::ShortestCodePoint(u, n);
  if (cp < 0x10000) {
    const int byte = termtest::QuickGlyphBytes()[cp];
    if (byte >= 0 && SameText(u, n, texts[byte])) return true;
  }
  for (int b = 0; b < 256; ++b)
    if (SameText(u, n, texts[b])) return true;
  return false;
}

bool IsSgrParameter(int p) {
  return p == 0 || p == 5 || p == 25 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47) ||
         (p >= 90 && p <= 97) || (p >= 100 && p <= 107);
}

// "" when `text` holds only what the renderer may send, else what is wrong.
std::string Grammar(std::string_view text) {
  // Every byte of every frame passes here: read through a plain pointer.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char b = s[i];
    if (b == '\r' || b == '\n' || b == '\a' || (b >= 0x20 && b < 0x7F)) {
      ++i;
      continue;
    }
    if (b == 0x1B) {
      if (i + 1 >= size || s[i + 1] != '[') return "ESC without [ at " + std::to_string(i);
      std::size_t j = i + 2;
      const bool private_mode = j < size && s[j] == '?';
      if (private_mode) ++j;
      int params[4];
      int count = 0;
      bool empty = true;
      while (j < size) {
        if (s[j] >= '0' && s[j] <= '9') {
          if (empty) {
            if (count == 4) return "too many parameters at " + std::to_string(i);
            params[count++] = 0;
            empty = false;
          }
          params[count - 1] = params[count - 1] * 10 + (s[j] - '0');
          if (params[count - 1] > 9999) return "parameter out of range at " + std::to_string(i);
        } else if (s[j] == ';') {
          if (empty) return "empty parameter at " + std::to_string(i);
          empty = true;
        } else {
          break;
        }
        ++j;
      }
      if (j >= size) return "unfinished sequence at " + std::to_string(i);
      if (count > 0 && empty) return "trailing ; at " + std::to_string(i);
      const unsigned char f = s[j];
      bool ok = false;
      if (private_mode) {
        ok = f == 'h' && count == 1 && params[0] == 25;
      } else if (f == 'H' || f == 'r') {
        ok = (count == 2 && params[0] >= 1 && params[1] >= 1) || (f == 'r' && count == 0);
      } else if (f == 'C' || f == 'X' || f == 'L') {
        ok = count == 1 && params[0] >= 1;
      } else if (f == 'K' || f == 'J') {
        ok = count == 0;  // to the end of the row or screen only, never the history
      } else if (f == 'm') {
        ok = count >= 1 && count <= 4;
        for (int k = 0; k < count; ++k) ok = ok && IsSgrParameter(params[k]);
      }
      if (!ok)
        return "foreign sequence ESC [" + std::string(text.substr(i + 2, j - i - 1)) + " at " +
               std::to_string(i);
      i = j + 1;
      continue;
    }
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > size) return "raw byte " + std::to_string(b) + " at " + std::to_string(i);
    if (!IsGlyph(s + i, n)) return "raw byte " + std::to_string(b) + " at " + std::to_string(i);
    i += n;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int columns = 1 + data[0] % 120, rows = 1 + data[1] % 40;
  const bool ice = data[2] & screenops::kIce, clear_first = data[2] & screenops::kClearFirst;
  const int start_row = std::min(1 + (data[2] >> 2), rows);

  static auto* out = new console::FrameBuffer;
  // One screen for every input, copied from a fresh one: a copy reuses its
  // storage, where a new screen would allocate it again.
  static const auto* fresh = new console::Screen;
  static auto* model = new console::Screen;
  *model = *fresh;
  console::Screen& screen = *model;
  console::Renderer renderer(ice);
  static auto* terminal = new termtest::FakeTerminal(1, 1);
  termtest::FakeTerminal& term = *terminal;
  term.Reset(columns, rows);
  term.set_check_bytes(false);  // Grammar below checks every frame, more strictly
  renderer.SetGeometry(columns, rows);
  screen.MoveTo(1, renderer.StartAt(start_row));
  renderer.SetTerminalCursor(1, start_row);
  term.Feed("\x1b[" + std::to_string(start_row) + ";1H");
  // The terminal is compared with the model only when every cell has been
  // written, as a cleared screen has; otherwise it keeps what the shell left.
  if (clear_first) screen.Clear();

  // After a compare the terminal showed the model; a row where neither has
  // changed since, with the model placed as it was, still does.
  bool compared = false;
  int compared_top = 0, compared_origin = 0;
  const auto frame = [&] {
    out->clear();
    renderer.Render(screen, *out);
    const std::string wrong = Grammar(out->view());
    FUZZ_CHECK(wrong.empty(), "frame: %s", wrong.c_str());
    term.Feed(out->view());
    // Once the model has been cleared the whole window is the program's:
    // nothing outside the PC screen's area shows anything.
    if (screen.clears() > 0) {
      for (int r = 1; r <= rows; ++r) {
        for (int c = r <= console::kRows ? console::kColumns + 1 : 1; c <= columns; ++c)
          FUZZ_CHECK(term.at(c, r).glyph == U' ', "outside the screen at %d,%d: %u", c, r,
                     static_cast<unsigned>(term.at(c, r).glyph));
      }
    }
    if (clear_first) {
      const bool placed_alike = compared && screen.pending_scrolls() == 0 &&
                                renderer.view_top() == compared_top &&
                                renderer.origin() == compared_origin;
      const int shown = std::min(rows, console::kRows);
      for (int v = 0; v < shown; ++v) {
        const int model_row = renderer.view_top() + v, terminal_row = renderer.origin() + v + 1;
        if (placed_alike && !screen.row_dirty(model_row) && !term.touched(terminal_row)) continue;
        const std::string diff =
            term.CompareRow(screen, model_row, terminal_row, std::min(columns, console::kColumns));
        FUZZ_CHECK(diff.empty(), "terminal differs from the model: %s", diff.c_str());
      }
      compared = true;
      compared_top = renderer.view_top();
      compared_origin = renderer.origin();
      term.ForgetTouched();
    }
    screen.TakeDamage();
  };

  // Frames beyond these add cost, not reach.
  constexpr int kMaxFrames = 2;
  int frames = 0;
  std::size_t at = 3;
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    switch (screenops::OpOf(next())) {
      case screenops::kText: {
        const std::size_t length = next();  // read before `at` is used below
        const std::size_t n = std::min(length, size - at);
        screen.Write(std::string_view(reinterpret_cast<const char*>(data + at), n));
        at += n;
        break;
      }
      case screenops::kAttr:
        screen.set_attr(next());
        break;
      case screenops::kMove: {
        const int c = next(), r = next();
        screen.MoveTo(c % 82, r % 27);
        break;
      }
      case screenops::kClear:
        screen.Clear();
        break;
      case screenops::kClearRow:
        screen.ClearToEndOfRow();
        break;
      case screenops::kFrame:
        if (++frames <= kMaxFrames) frame();
        break;
      case screenops::kForeground:
        screen.SetForeground(next());
        break;
      case screenops::kBackground:
        screen.SetBackground(next());
        break;
      case screenops::kInvalidate:
        renderer.Invalidate();
        break;
    }
  }
  frame();
  // What the programs send as they end: the shell gets the terminal back in
  // column 1, never above the row the program's cursor was on.
  const int cursor_row = term.cursor_row();
  out->clear();
  renderer.AppendLeave(screen, *out);
  const std::string wrong = Grammar(out->view());
  FUZZ_CHECK(wrong.empty(), "leave: %s", wrong.c_str());
  term.Feed(out->view());
  FUZZ_CHECK(term.cursor_column() == 1 && term.cursor_row() >= cursor_row,
             "leave: cursor at %d,%d after row %d", term.cursor_column(), term.cursor_row(),
             cursor_row);
  return 0;
}
