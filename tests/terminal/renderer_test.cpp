// The renderer: model changes in, terminal bytes out. Exact bytes where the
// form matters (colours), otherwise a small terminal emulator shows whether
// the terminal ends up showing the model.
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "console/screen.h"
#include "fake_terminal.h"

namespace {

using console::FrameBuffer;
using console::Renderer;
using console::Screen;
using termtest::FakeTerminal;

// One model, one renderer, one emulated terminal.
struct Rig {
  Rig(int width, int height, int start_row = 1, bool ice = false)
      : renderer(ice), term(width, height), columns(width), rows(height) {
    renderer.SetGeometry(width, height);
    int model_row = renderer.StartAt(start_row);
    screen.MoveTo(1, model_row);
    renderer.SetTerminalCursor(1, start_row);  // as a cursor report tells
    term.Feed("\x1b[" + std::to_string(start_row) + ";1H");
  }
  std::string Frame() {
    out->clear();
    renderer.Render(screen, *out);
    screen.TakeDamage();
    std::string bytes(out->view());
    term.Feed(bytes);
    return bytes;
  }
  // Terminal row `terminal_row` against model row `model_row`.
  std::string Compare(int model_row, int terminal_row) const {
    return term.CompareRow(screen, model_row, terminal_row, std::min(columns, console::kColumns));
  }

  Screen screen;
  Renderer renderer;
  std::unique_ptr<FrameBuffer> out = std::make_unique<FrameBuffer>();
  FakeTerminal term;
  int columns, rows;
};

TEST(Renderer, PcColoursBecomeAnsiInPcOrder) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
    const char* ice_sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},     // light grey on black
      {0x01, "\x1b[0;34;40m", "\x1b[0;34;40m"},     // blue
      {0x04, "\x1b[0;31;40m", "\x1b[0;31;40m"},     // red
      {0x06, "\x1b[0;33;40m", "\x1b[0;33;40m"},     // brown
      {0x03, "\x1b[0;36;40m", "\x1b[0;36;40m"},     // cyan
      {0x08, "\x1b[0;90;40m", "\x1b[0;90;40m"},     // dark grey: bright, not bold
      {0x0E, "\x1b[0;93;40m", "\x1b[0;93;40m"},     // yellow
      {0x0F, "\x1b[0;97;40m", "\x1b[0;97;40m"},     // white
      {0x1F, "\x1b[0;97;44m", "\x1b[0;97;44m"},     // white on blue
      {0x4E, "\x1b[0;93;41m", "\x1b[0;93;41m"},     // yellow on red
      {0x60, "\x1b[0;30;43m", "\x1b[0;30;43m"},     // black on brown
      {0x8C, "\x1b[0;91;40;5m", "\x1b[0;91;100m"},  // blinking light red
      {0xF9, "\x1b[0;94;47;5m", "\x1b[0;94;107m"},  // blinking light blue on grey
  };
  for (const Case& c : cases) {
    FrameBuffer plain, ice;
    Renderer(false).AppendFullAttr(c.attr, plain);
    Renderer(true).AppendFullAttr(c.attr, ice);
    EXPECT_EQ(plain.view(), c.sgr) << "attr " << int(c.attr);
    EXPECT_EQ(ice.view(), c.ice_sgr) << "iCE attr " << int(c.attr);
  }
}

TEST(Renderer, OnlyChangedColourPartsAreSent) {
  Rig rig(80, 25);
  rig.screen.set_attr(0x07);
  rig.screen.Write("a");
  EXPECT_EQ(rig.Frame(), "\x1b[0;37;40ma");  // the cursor is already right
  rig.screen.set_attr(0x0F);
  rig.screen.Write("b");
  EXPECT_EQ(rig.Frame(), "\x1b[97mb");
  rig.screen.set_attr(0x8F);
  rig.screen.Write("c");
  EXPECT_EQ(rig.Frame(), "\x1b[5mc");
  rig.screen.set_attr(0x1F);
  rig.screen.Write("d");
  EXPECT_EQ(rig.Frame(), "\x1b[44;25md");
}

TEST(Renderer, AnUnchangedModelSendsNothing) {
  Rig rig(80, 25);
  rig.screen.Clear();
  rig.screen.Write("Hello");
  rig.Frame();
  EXPECT_EQ(rig.Frame(), "");
  // Redrawing the same text after a clear sends nothing either.
  rig.screen.Clear();
  rig.screen.Write("Hello");
  EXPECT_EQ(rig.Frame(), "");
}

TEST(Renderer, ClearScreenPaintsEveryCellInTheCurrentColours) {
  Rig rig(80, 25, 10);
  rig.screen.set_attr(0x1E);
  rig.screen.Clear();
  rig.screen.Write("Top");
  std::string bytes = rig.Frame();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.Compare(r, r), "") << bytes;
  EXPECT_LT(bytes.size(), 400u) << "blank runs are erased, not written";
  EXPECT_EQ(rig.term.cursor_column(), 4);
  EXPECT_EQ(rig.term.cursor_row(), 1);
}

TEST(Renderer, CellsNeverWrittenKeepWhatTheTerminalShowed) {
  Rig rig(80, 25, 3);  // the shell's prompt left the cursor on row 3
  rig.screen.Write("hi\r\n");
  rig.Frame();
  EXPECT_EQ(rig.term.at(1, 1).glyph, U'S');
  EXPECT_EQ(rig.term.at(1, 2).glyph, U'S');
  EXPECT_EQ(rig.term.at(1, 3).glyph, U'h');
  EXPECT_EQ(rig.term.at(3, 3).glyph, U'S');
  EXPECT_EQ(rig.term.cursor_row(), 4);
}

TEST(Renderer, ModelScrollsScrollTheTerminal) {
  Rig rig(80, 25);
  rig.screen.Clear();
  for (int i = 1; i <= 25; ++i) rig.screen.Write("line " + std::to_string(i) + "\r\n");
  rig.Frame();
  rig.screen.Write("\r\none more");
  std::string bytes = rig.Frame();
  EXPECT_LT(bytes.size(), 60u) << "a scroll, not a repaint";
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.Compare(r, r), "") << "row " << r;
}

TEST(Renderer, ShellLinesScrollUpWithTheProgramsOutput) {
  Rig rig(80, 25, 25);
  rig.screen.Write("first\r\nsecond");
  rig.Frame();
  EXPECT_EQ(rig.term.at(1, 24).glyph, U'f');
  EXPECT_EQ(rig.term.at(1, 25).glyph, U's');
  EXPECT_EQ(rig.term.at(1, 23).glyph, U'S');  // the shell's line moved up
  EXPECT_EQ(rig.term.at(1, 1).glyph, U'S');
}

TEST(Renderer, On24RowsTheViewFollowsTheCursor) {
  Rig rig(80, 24);
  rig.screen.Clear();
  for (int i = 1; i <= 25; ++i) {
    rig.screen.Write("line " + std::to_string(i));
    if (i < 25) rig.screen.Write("\r\n");
  }
  rig.Frame();
  EXPECT_EQ(rig.renderer.view_top(), 2);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(rig.Compare(r, r - 1), "") << "row " << r;
  EXPECT_EQ(rig.term.cursor_row(), 24);
  // Back to the top: rows 1-24 are shown.
  rig.screen.MoveTo(1, 1);
  rig.screen.Write("X");
  rig.Frame();
  EXPECT_EQ(rig.renderer.view_top(), 1);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(rig.Compare(r, r), "") << "row " << r;
  EXPECT_EQ(rig.term.cursor_row(), 1);
  EXPECT_EQ(rig.term.cursor_column(), 2);
}

TEST(Renderer, NarrowTerminalClipsWithoutGarbling) {
  Rig rig(40, 10);
  rig.screen.Clear();
  rig.screen.Write(std::string(80, 'x') + "next line\r\n");
  rig.screen.MoveTo(50, 5);
  rig.screen.Write("far right");
  rig.Frame();
  for (int r = 1; r <= 10; ++r)
    EXPECT_EQ(rig.term.CompareRow(rig.screen, r, r, 40), "") << "row " << r;
  EXPECT_EQ(rig.term.cursor_column(), 40);
  EXPECT_EQ(rig.term.cursor_row(), 5);
}

TEST(Renderer, TallTerminalStartsBelowThePromptAndMovesUpOnClear) {
  Rig rig(80, 40, 30);
  EXPECT_EQ(rig.screen.row(), 25);
  rig.screen.Write("below\r\nprompt");
  rig.Frame();
  // Model row 25 is terminal row 30; the line feed scrolls rows 6-30 only.
  EXPECT_EQ(rig.term.at(1, 29).glyph, U'b');
  EXPECT_EQ(rig.term.at(1, 30).glyph, U'p');
  EXPECT_EQ(rig.term.at(1, 31).glyph, U'S') << "rows below the model's screen stay";
  EXPECT_EQ(rig.term.at(1, 5).glyph, U'S') << "rows above it too";
  rig.screen.Clear();
  rig.screen.Write("top");
  rig.Frame();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.Compare(r, r), "") << "row " << r;
}

// The first clear makes the whole window the program's: what the window
// showed goes to the history, never erased, and from then on nothing shows
// outside the PC screen's 80x25 at the top left, however the window filled.
TEST(Renderer, ClearTakesTheWholeWindowAndKeepsEarlierRowsInTheHistory) {
  struct Case {
    const char* name;
    int columns, rows, start_row, start_column;
    std::size_t history;  // rows of earlier text the first clear scrolls away
  };
  const Case cases[] = {
      {"120x40, prompt done", 120, 40, 40, 1, 39},
      {"120x40, cursor mid-window after text", 120, 40, 12, 5, 12},
      {"80x25, fresh window", 80, 25, 1, 1, 0},
      {"80x24", 80, 24, 24, 1, 23},
      {"100x25", 100, 25, 25, 1, 24},
  };
  for (const Case& c : cases) {
    Rig rig(c.columns, c.rows, c.start_row);
    rig.term.set_keep_history(true);
    rig.renderer.StartAt(c.start_row, c.start_column);
    rig.screen.MoveTo(c.start_column, rig.screen.row());
    rig.screen.set_attr(0x1E);
    rig.screen.Clear();
    rig.screen.Write("top\r\n\r\nthird");
    std::string bytes = rig.Frame();
    EXPECT_EQ(rig.term.error(), "") << c.name;
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << c.name;
    EXPECT_EQ(bytes.find("\x1b[3J"), std::string::npos) << c.name;
    ASSERT_EQ(rig.term.history().size(), c.history) << c.name;
    for (const std::u32string& line : rig.term.history())
      EXPECT_EQ(line, std::u32string(static_cast<std::size_t>(c.columns), U'S')) << c.name;
    const auto outside_is_blank = [&](const char* when) {
      for (int r = 1; r <= c.rows; ++r)
        for (int col = r <= console::kRows ? console::kColumns + 1 : 1; col <= c.columns; ++col)
          ASSERT_EQ(rig.term.at(col, r).glyph, U' ')
              << c.name << " " << when << " " << col << "," << r;
    };
    outside_is_blank("after the first clear");
    const int shown = std::min(c.rows, console::kRows);
    for (int r = 1; r <= shown; ++r)
      EXPECT_EQ(rig.Compare(rig.renderer.view_top() + r - 1, r), "") << c.name << " row " << r;

    // Text that lands outside while the program runs (another program's
    // output, a resize) is blanked at the next clear and at a redraw.
    rig.term.Feed("\x1b[" + std::to_string(c.rows) + ";1Hjunk\x1b[1;1H");
    if (c.columns > console::kColumns) rig.term.Feed("\x1b[2;" + std::to_string(c.columns) + "Hj");
    rig.screen.Clear();
    rig.screen.Write("again");
    rig.Frame();
    if (c.rows > console::kRows || c.columns > console::kColumns) outside_is_blank("after a clear");
    rig.term.Feed("\x1b[" + std::to_string(c.rows) + ";1Hjunk\x1b[1;1H");
    rig.renderer.Invalidate();
    rig.Frame();
    if (c.rows > console::kRows) outside_is_blank("after a redraw");
    EXPECT_EQ(rig.term.history().size(), c.history)
        << c.name << ": later clears scroll nothing away";
  }
}

TEST(Renderer, OneBelForEachBellRung) {
  for (int rung : {0, 1, 3}) {
    Rig rig(80, 25);
    rig.screen.Write(std::string(static_cast<std::size_t>(rung), '\a'));
    EXPECT_EQ(rig.Frame(), std::string(static_cast<std::size_t>(rung), '\a')) << rung;
    EXPECT_EQ(rig.Frame(), "") << rung;
  }
}

// A flood of bells never crowds the cells and the cursor out of a frame; the
// bells left over go out with the next frames.
TEST(Renderer, BellFloodIsSpreadOverFrames) {
  Rig rig(80, 25);
  rig.screen.Clear();
  rig.screen.Write(std::string(5000, '\a') + "x");
  std::size_t bells = 0;
  std::string first = rig.Frame();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.Compare(r, r), "") << "row " << r;
  for (int frame = 0; frame < 10; ++frame) {
    for (char c : first) bells += c == '\a';
    first = rig.Frame();
  }
  EXPECT_EQ(bells, 5000u);
}

// What hands the terminal back: no margins, the terminal's own colours
// whatever the model's are, and the cursor visible in column 1 of the row
// below what the program drew on and below its cursor.
TEST(Renderer, LeaveHandsBackColoursAFreshLineAndTheCursor) {
  struct Case {
    const char* name;
    int columns, rows, start_row;
    std::function<void(Screen&)> draw;
    const char* leave;
  };
  const Case cases[] = {
      {"cursor in column 1 stays on its row", 80, 24, 1,
       [](Screen& s) {
         s.Clear();
         for (int i = 0; i < 30; ++i) s.Write("x\r\n");
         s.set_attr(0x4E);
       },
       "\x1b[r\x1b[0m\x1b[24;1H\x1b[?25h"},
      {"cursor after text goes to the next row", 80, 25, 1,
       [](Screen& s) {
         s.Clear();
         s.Write("hello");
       },
       "\x1b[r\x1b[0m\x1b[2;1H\x1b[?25h"},
      {"rows cleared on black do not count", 80, 25, 1,
       [](Screen& s) {
         s.Clear();
         s.MoveTo(1, 3);
         s.Write("third");
         s.MoveTo(1, 1);
       },
       "\x1b[r\x1b[0m\x1b[4;1H\x1b[?25h"},
      {"rows cleared in a colour count, past the bottom a line feed", 80, 25, 1,
       [](Screen& s) {
         s.set_attr(0x17);
         s.Clear();
         s.Write("top");
       },
       "\x1b[r\x1b[0m\x1b[25;1H\n\x1b[?25h"},
      {"a tall terminal keeps the program's offset", 80, 40, 30, [](Screen& s) { s.Write("low"); },
       "\x1b[r\x1b[0m\x1b[31;1H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Rig rig(c.columns, c.rows, c.start_row);
    c.draw(rig.screen);
    rig.Frame();
    FrameBuffer out;
    rig.renderer.AppendLeave(rig.screen, out);
    EXPECT_EQ(out.view(), c.leave) << c.name;
  }
}

// Random screens of random bytes (escape bytes among them) through random
// geometries: the terminal always ends up showing the model, and no byte of
// the model ever reaches the terminal except as its glyph.
TEST(Renderer, RandomModelsAreShownExactlyAndNeverRaw) {
  struct Geometry {
    int columns, rows, start_row;
    bool ice;
  };
  const Geometry geometries[] = {{80, 25, 1, false},
                                 {80, 24, 12, false},
                                 {100, 30, 28, true},
                                 {40, 10, 10, false},
                                 {80, 25, 25, true}};
  std::minstd_rand rng(1234);
  for (const Geometry& g : geometries) {
    Rig rig(g.columns, g.rows, g.start_row, g.ice);
    rig.screen.Clear();
    for (int frame = 0; frame < 40; ++frame) {
      int steps = static_cast<int>(rng() % 400);
      for (int s = 0; s < steps; ++s) {
        auto op = rng() % 100;
        if (op < 85) {
          rig.screen.Write(static_cast<std::uint8_t>(rng() % 256));
        } else if (op < 90) {
          rig.screen.set_attr(static_cast<std::uint8_t>(rng() % 256));
        } else if (op < 95) {
          rig.screen.Write("\r\n");
        } else if (op < 98) {
          rig.screen.MoveTo(static_cast<int>(rng() % 80) + 1, static_cast<int>(rng() % 25) + 1);
        } else if (op < 99) {
          rig.screen.ClearToEndOfRow();
        } else {
          rig.screen.Clear();
        }
      }
      rig.Frame();
      ASSERT_EQ(rig.term.error(), "") << g.columns << "x" << g.rows << " frame " << frame;
      int shown = std::min(g.rows, 25);
      int top = rig.renderer.view_top();
      int origin = rig.renderer.origin();
      for (int v = 0; v < shown; ++v)
        ASSERT_EQ(rig.Compare(top + v, origin + v + 1), "")
            << g.columns << "x" << g.rows << " frame " << frame;
    }
  }
}

}  // namespace
