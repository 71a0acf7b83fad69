// The screen model's write rules, colours and damage record.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace console {
namespace {

// Joins the 80 cells of a row and drops the blanks at the end, so an unwritten row reads as "" and
// blanks written at the end of a row cannot be told from untouched cells. Note that at() takes the
// column before the row, both counted from 1.
std::string RowText(const Screen& s, int row) {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += static_cast<char>(s.at(c, row).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST(ScreenTest, ControlBytesMoveTheCursorAndOtherBytesAreGlyphs) {
  struct Case {
    const char* name;
    std::string input;
    int start_col, start_row;
    int col, row;
    std::string row_text;  // the text of row text_row afterwards
    int text_row;
  };
  const Case cases[] = {
      {"plain text", "abc", 1, 1, 4, 1, "abc", 1},
      {"bell draws nothing",
       "a\x07"
       "b",
       1, 1, 3, 1, "ab", 1},
      {"backspace moves left without erasing", "abc\b\b", 1, 1, 2, 1, "abc", 1},
      {"backspace stops at column 1", "\b\b\bx", 1, 1, 2, 1, "x", 1},
      {"line feed keeps the column", "ab\ncd", 1, 1, 5, 2, "  cd", 2},
      {"carriage return to column 1", "abc\rX", 1, 1, 2, 1, "Xbc", 1},
      {"escape and 26 are glyphs", "\x1b\x1a", 1, 1, 3, 1, "\x1b\x1a", 1},
      {"zero byte is a glyph", std::string("a\0b", 3), 1, 1, 4, 1, std::string("a\0b", 3), 1},
      {"wrap after column 80", "xy", 80, 3, 2, 4, "y", 4},
      // The wrap happens as column 80 is written, so CR LF after it leaves an
      // empty row.
      {"column 80 then CR LF", "z\r\n", 80, 3, 1, 5, "", 5},
  };
  for (const Case& c : cases) {
    Screen s;
    s.MoveTo(c.start_col, c.start_row);
    s.Write(c.input);
    EXPECT_EQ(s.column(), c.col) << c.name;
    EXPECT_EQ(s.row(), c.row) << c.name;
    EXPECT_EQ(RowText(s, c.text_row), c.row_text) << c.name;
  }
}

TEST(ScreenTest, BellIsCounted) {
  Screen s;
  s.Write("\x07\x07");
  EXPECT_EQ(s.bells(), 2u);
}

// A line feed on row 25 moves every row up by one and blanks the new bottom row in the attribute
// set at that moment. Rows that move keep their own attributes.
TEST(ScreenTest, ScrollFillsNewRowInCurrentAttribute) {
  Screen s;
  s.Write("top");
  s.MoveTo(1, 25);
  s.Write("bottom");
  // Changed between writing "bottom" and the scroll, so the moved row 24 and the new row 25 must
  // show different attributes.
  s.set_attr(0x1E);
  s.Write("\r\n");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(RowText(s, 24), "bottom");
  EXPECT_EQ(RowText(s, 25), "");
  EXPECT_EQ(RowText(s, 1), "");  // "top" scrolled away
  for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(s.at(c, 25).attr, 0x1E);
  EXPECT_EQ(s.at(1, 24).attr, kDefaultAttr);
  EXPECT_EQ(s.pending_scrolls(), 1);
}

// The wrap takes place as column 80 is written, not at the next glyph, so the screen has already
// scrolled and the '!' is found on row 24.
TEST(ScreenTest, WrapAtBottomRightScrolls) {
  Screen s;
  s.MoveTo(80, 25);
  s.Write("!");
  EXPECT_EQ(s.column(), 1);
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.at(80, 24).ch, '!');
}

// The first 24 line feeds bring the cursor from row 1 to row 25 and the other 76 scroll, about
// three times the height of the screen. That leaves line "76" on row 1 and "99" on row 24.
TEST(ScreenTest, ManyScrollsKeepRowsInOrder) {
  Screen s;
  for (int i = 0; i < 100; ++i) {
    s.Write(std::to_string(i));
    s.Write("\r\n");
  }
  // 100 lines written, cursor on the empty row 25: rows 1-24 hold 76..99.
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(RowText(s, r), std::to_string(75 + r)) << r;
}

// Clearing to the end of the row includes the cursor's own cell: column 6, the blank after
// "hello", takes attribute 4F while column 5 keeps the old one. The cursor stays put, whereas
// Clear brings it back to column 1, row 1.
TEST(ScreenTest, ClearAndClearToEndOfRow) {
  Screen s;
  s.Write("hello world");
  s.set_attr(0x4F);
  s.MoveTo(6, 1);
  s.ClearToEndOfRow();
  EXPECT_EQ(RowText(s, 1), "hello");
  EXPECT_EQ(s.at(6, 1).attr, 0x4F);
  EXPECT_EQ(s.at(5, 1).attr, kDefaultAttr);
  EXPECT_EQ(s.column(), 6);
  s.set_attr(0x17);
  s.Clear();
  EXPECT_EQ(RowText(s, 1), "");
  EXPECT_EQ(s.at(40, 13).attr, 0x17);
  EXPECT_EQ(s.column(), 1);
  EXPECT_EQ(s.row(), 1);
}

TEST(ScreenTest, MoveToClamps) {
  Screen s;
  s.MoveTo(0, 0);
  EXPECT_EQ(s.column(), 1);
  EXPECT_EQ(s.row(), 1);
  s.MoveTo(200, 99);
  EXPECT_EQ(s.column(), 80);
  EXPECT_EQ(s.row(), 25);
}

// The low four bits of an attribute are the foreground, the next three the background and the top
// bit is blink. Foreground 16 on 0x17 keeps background 0x10, adds blink 0x80 and has 16 mod 16 = 0
// as its colour: 0x90. Background 23 on 0x0E is 23 mod 8 = 7, which gives 0x7E.
TEST(ScreenTest, SetForegroundAndBackground) {
  struct Case {
    std::uint8_t before;
    bool foreground;
    std::uint8_t colour;
    std::uint8_t after;
  };
  const Case cases[] = {
      {0x17, true, 14, 0x1E},  // background kept
      {0x9E, true, 3, 0x13},   // blink cleared
      {0x17, true, 16, 0x90},  // 16 and up: blink on, colour mod 16
      {0x17, true, 31, 0x9F},  {0x17, true, 255, 0x9F},
      {0x8E, false, 5, 0xDE},  // foreground and blink kept
      {0x0E, false, 9, 0x1E},  // background mod 8
      {0x0E, false, 23, 0x7E},
  };
  for (const Case& c : cases) {
    Screen s;
    s.set_attr(c.before);
    if (c.foreground) {
      s.SetForeground(c.colour);
    } else {
      s.SetBackground(c.colour);
    }
    // The casts make the message show numbers; a std::uint8_t would be printed as a character.
    EXPECT_EQ(s.attr(), c.after) << int(c.before) << " " << c.foreground << " " << int(c.colour);
  }
}

TEST(ScreenTest, DamageFollowsScrolledRows) {
  Screen s;
  // Drops whatever damage a new screen starts with, so the marks checked below come from this
  // test's own write.
  s.TakeDamage();
  s.MoveTo(1, 25);
  s.Write("x\r\n");
  // The x was drawn on row 25, so its mark has to travel with the cell when the scroll moves it.
  // Row 23 stays unmarked: the move itself is reported through pending_scrolls, not by marking
  // every moved row.
  EXPECT_TRUE(s.dirty(1, 24));  // the x moved up with its row
  EXPECT_FALSE(s.dirty(1, 23));
  EXPECT_TRUE(s.dirty(40, 25));  // the new row
  s.TakeDamage();
  EXPECT_FALSE(s.any_dirty());
  EXPECT_EQ(s.pending_scrolls(), 0);
}

// Everything a renderer or a test can see of a screen.
std::string Observed(const Screen& s) {
  std::string out = s.DumpText() + s.DumpAttrs();
  out += "cursor " + std::to_string(s.column()) + "," + std::to_string(s.row());
  out += " scrolls " + std::to_string(s.pending_scrolls()) + " bells " + std::to_string(s.bells());
  out += " damage ";
  for (int r = 1; r <= s.rows(); ++r) {
    out += s.row_dirty(r) ? 'R' : '-';
    for (int c = 0; c < kColumns; ++c) out += s.row_damage(r)[c] ? '1' : '0';
  }
  return out;
}

// Long stretches of glyphs and line feeds scroll most of what they write
// away, and a run write leaves those rows undrawn: the screen must end as
// byte-by-byte writing leaves it, damage and scroll count included.
TEST(ScreenTest, ARunThatScrollsItselfAwayEndsAsByteByByteWriting) {
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 300; ++trial) {
    const int rows = trial % 3 == 0 ? 25 : 1 + static_cast<int>(next() % 30);
    std::string text;
    const std::size_t length = next() % 20000;
    const bool other_controls = trial % 4 == 0;
    while (text.size() < length) {
      const std::uint32_t r = next() % 100;
      if (r < 3) {
        text += '\n';
      } else if (other_controls && r < 4) {
        text += "\a\b\r"[next() % 3];
      } else if (r < 5 && trial % 5 == 0) {
        text.append(next() % 300, static_cast<char>(0xB0));  // a piece that wraps many times
      } else {
        text += static_cast<char>(32 + next() % 224);
      }
    }
    Screen run(rows), bytes(rows);
    for (Screen* s : {&run, &bytes}) {
      s->set_attr(static_cast<std::uint8_t>(trial));
      s->MoveTo(1 + trial % kColumns, 1 + trial % rows);
      s->Write("start");
      if (trial % 2) s->TakeDamage();
    }
    run.Write(text);
    for (char c : text) bytes.Write(static_cast<std::uint8_t>(c));
    ASSERT_EQ(Observed(run), Observed(bytes)) << "trial " << trial << ", " << rows << " rows";
  }
}

TEST(ScreenTest, DumpsTextAndAttributes) {
  Screen s;
  s.set_attr(0x1F);
  s.Write("\x01\xB3|");
  std::string text = s.DumpText();
  // The text dump is UTF-8: the glyphs of bytes 01 and B3 take three bytes each and the bar one,
  // which makes the 7 bytes compared.
  EXPECT_EQ(text.substr(0, text.find('\n')).substr(0, 7), "\u263A\u2502|");
  std::string attrs = s.DumpAttrs();
  // Two hex digits a cell: three written cells in 1F, then the untouched fourth in 07.
  EXPECT_EQ(attrs.substr(0, 8), "1F1F1F07");
}

}  // namespace
}  // namespace console

namespace console {
namespace {

// Writing a run at once must leave exactly the screen that writing its bytes
// one by one leaves, whatever the bytes, the start position and the scrolls.
TEST(ScreenTest, RunWritesEqualByteWrites) {
  // A fixed seed repeats the same 200 trials on every run, so a reported trial number can be
  // reproduced. The unsigned product may wrap, which is well defined.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of this kind of generator repeat after short
    // periods.
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (int trial = 0; trial < 200; ++trial) {
    std::string bytes;
    // From 1 to 2041 bytes, enough for the longer trials to pass the bottom row.
    int length = 1 + next() * 8;
    for (int i = 0; i < length; ++i) {
      // Values below 96 turn into bell, backspace, line feed or carriage return, which is 96 of
      // 256 or three bytes in eight. The rest stay glyphs, including the high ones.
      std::uint8_t b = next();
      // Plenty of controls, so runs break often.
      if (b < 96) b = static_cast<std::uint8_t>("\x07\x08\x0a\x0d"[b % 4]);
      bytes += static_cast<char>(b);
    }
    // Alternate between the PC screen and a growing canvas.
    bool grows = trial % 2 == 1;
    Screen one(kRows, grows), run(kRows, grows);
    int column = 1 + next() % 80, row = 1 + next() % 25;
    one.MoveTo(column, row);
    run.MoveTo(column, row);
    // The cast picks the overload for a single byte; the call below hands over the whole string.
    for (char c : bytes) one.Write(static_cast<std::uint8_t>(c));
    run.Write(bytes);
    ASSERT_EQ(one.DumpText(), run.DumpText()) << trial;
    ASSERT_EQ(one.DumpAttrs(), run.DumpAttrs()) << trial;
    ASSERT_EQ(one.column(), run.column()) << trial;
    ASSERT_EQ(one.row(), run.row()) << trial;
    ASSERT_EQ(one.bells(), run.bells()) << trial;
    ASSERT_EQ(one.pending_scrolls(), run.pending_scrolls()) << trial;
    ASSERT_EQ(one.rows_used(), run.rows_used()) << trial;
    // The dumps hold one line per row and were found equal, so both screens have the same number
    // of rows here and one.rows() serves for both.
    for (int r = 1; r <= one.rows(); ++r) {
      ASSERT_EQ(one.row_dirty(r), run.row_dirty(r)) << trial;
      for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(one.dirty(c, r), run.dirty(c, r)) << trial;
    }
  }
}

}  // namespace
}  // namespace console

namespace console {
namespace {

// The whole screen as one string with a bar after each row, so three rows b, c, d read "b|c|d|"
// and three blank rows read "|||".
std::string Rows(const Screen& s) {
  std::string out;
  for (int r = 1; r <= s.rows(); ++r) {
    out += RowText(s, r);
    out += '|';
  }
  return out;
}

// Three rows take a, b and c; the line feed before d scrolls once and pushes a out. A move to row
// 9 stops at row 3.
TEST(ScreenRowsTest, ShortFixedScreenScrollsBelowItsLastRow) {
  Screen s(3);
  s.Write("a\r\nb\r\nc\r\nd");
  EXPECT_EQ(s.rows(), 3);
  EXPECT_EQ(Rows(s), "b|c|d|");
  EXPECT_EQ(s.pending_scrolls(), 1);
  s.MoveTo(5, 9);
  EXPECT_EQ(s.row(), 3);
  // Every cell here is ASCII and takes one byte, so a row is 80 bytes and a line end. In the
  // attribute dump it is 160 and a line end.
  EXPECT_EQ(s.DumpText().size(), 3u * (kColumns + 1));
  EXPECT_EQ(s.DumpAttrs().size(), 3u * (kColumns * 2 + 1));
}

// The canvas starts with two rows. The line feed after "two" adds row 3 in attribute 07, and the
// wrap after the '!' at column 80 adds row 4 in 1E. Row 4 has no text yet, so rows_used stays at
// 3.
TEST(ScreenRowsTest, GrowingCanvasAppendsRowsInsteadOfScrolling) {
  Screen s(2, true);
  s.Write("one\r\ntwo\r\n");
  s.set_attr(0x1E);
  s.Write("three");
  s.MoveTo(80, 3);
  s.Write("!");  // the wrap at the last row grows the canvas too
  EXPECT_EQ(s.rows(), 4);
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.column(), 1);
  EXPECT_EQ(s.pending_scrolls(), 0);
  EXPECT_EQ(RowText(s, 1), "one");
  EXPECT_EQ(RowText(s, 3).substr(0, 5), "three");
  EXPECT_EQ(s.at(80, 3).ch, '!');
  // The row a line feed adds is blank in the attribute of the moment.
  EXPECT_EQ(s.at(40, 3).attr, kDefaultAttr);  // added while the attribute was 07
  EXPECT_EQ(s.at(40, 4).attr, 0x1E);
  EXPECT_EQ(s.rows_used(), 3);
}

// Unlike a fixed screen, a growing canvas has no lower limit for the cursor: row 400 makes it 400
// rows high. Columns and the top still clamp.
TEST(ScreenRowsTest, GrowingCanvasCursorReachesAnyRowBelow) {
  struct Case {
    const char* name;
    int column, row;
    int want_column, want_row, want_rows;
  };
  const Case cases[] = {
      {"inside the canvas", 10, 2, 10, 2, 5},
      {"far below grows to reach it", 1, 400, 1, 400, 400},
      {"top and columns clamp", 0, -3, 1, 1, 5},
      {"right edge clamps", 99, 7, 80, 7, 7},
  };
  for (const Case& c : cases) {
    Screen s(5, true);
    s.MoveTo(c.column, c.row);
    EXPECT_EQ(s.column(), c.want_column) << c.name;
    EXPECT_EQ(s.row(), c.want_row) << c.name;
    EXPECT_EQ(s.rows(), c.want_rows) << c.name;
    EXPECT_EQ(s.rows_used(), 0) << c.name;  // a move writes nothing
    // Comes after the size checks because a glyph at column 80 wraps: in the last case it would
    // already have added row 8.
    s.Write("x");
    EXPECT_EQ(s.at(c.want_column, c.want_row).ch, 'x') << c.name;
  }
}

// A tall rendering drops the rows it has handed on: the rows below and the
// cursor move up, rows grown after that are whole, and neither the cursor's
// row nor a screen that scrolls can be dropped.
TEST(ScreenRowsTest, GrowingCanvasDropsItsTopRows) {
  Screen s(3, true);
  for (int i = 1; i <= 9; ++i) s.Write("row" + std::to_string(i) + "\r\n");
  s.set_attr(0x1F);
  s.Write("ten");
  ASSERT_EQ(s.row(), 10);
  s.DropTopRows(6);
  EXPECT_EQ(s.rows(), 4);
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.column(), 4);
  EXPECT_EQ(s.rows_used(), 4);
  EXPECT_EQ(RowText(s, 1), "row7");
  EXPECT_EQ(RowText(s, 4), "ten");
  s.Write("\r\nnext\r\n");  // grows again over the spare rows
  EXPECT_EQ(s.rows(), 6);
  EXPECT_EQ(RowText(s, 5), "next");
  EXPECT_EQ(s.at(80, 6).attr, 0x1F);
  EXPECT_EQ(s.at(1, 6).ch, ' ');
  s.DropTopRows(99);  // at most the rows above the cursor
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.rows(), 1);
  EXPECT_EQ(s.rows_used(), 0);

  Screen fixed(5);
  fixed.Write("a\r\nb\r\nc");
  fixed.DropTopRows(2);
  EXPECT_EQ(fixed.rows(), 5);
  EXPECT_EQ(RowText(fixed, 1), "a");
}

TEST(ScreenRowsTest, ClearEmptiesGrowingCanvasBackToItsFirstSize) {
  Screen s(3, true);
  s.MoveTo(1, 50);
  s.Write("deep");
  s.set_attr(0x4F);
  s.Clear();
  EXPECT_EQ(s.rows(), 3);
  EXPECT_EQ(s.rows_used(), 0);
  EXPECT_EQ(Rows(s), "|||");
  EXPECT_EQ(s.at(80, 3).attr, 0x4F);
  // Clear put the cursor at row 1, so four line feeds reach row 5 and add rows 4 and 5 to the
  // three that were kept.
  s.Write("\n\n\n\nx");
  EXPECT_EQ(s.rows(), 5);
  EXPECT_EQ(RowText(s, 5), "x");
  EXPECT_EQ(s.at(1, 4).attr, 0x4F);  // added after the clear, in its attribute
}

// rows_used does not go down when a higher row is written later; Clear sets it back to 0. Each
// case runs on a fixed and a growing screen, which differ just in the last one: for "\r\nx" on row
// 25 the fixed screen scrolls and draws x on row 25, the canvas draws it on row 26.
TEST(ScreenRowsTest, RowsUsedIsTheLowestRowWrittenOrCleared) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> act;
    int fixed, growing;
  };
  const Case cases[] = {
      {"nothing", [](Screen&) {}, 0, 0},
      {"cursor moves and controls only",
       [](Screen& s) {
         s.MoveTo(1, 20);
         s.Write("\r\n\a\b");
       },
       0, 0},
      {"a glyph",
       [](Screen& s) {
         s.MoveTo(3, 7);
         s.Write("x");
       },
       7, 7},
      {"clear to end of row",
       [](Screen& s) {
         s.MoveTo(80, 9);
         s.ClearToEndOfRow();
       },
       9, 9},
      {"a higher row after a lower one",
       [](Screen& s) {
         s.MoveTo(1, 9);
         s.Write("x");
         s.MoveTo(1, 2);
         s.Write("y");
       },
       9, 9},
      {"cleared after writing",
       [](Screen& s) {
         s.MoveTo(1, 9);
         s.Write("x");
         s.Clear();
       },
       0, 0},
      // A scroll clears the row it brings in; a growing canvas adds one it
      // leaves untouched.
      {"past the last row",
       [](Screen& s) {
         s.MoveTo(1, 25);
         s.Write("x\r\n");
       },
       25, 25},
      {"text past the last row",
       [](Screen& s) {
         s.MoveTo(1, 25);
         s.Write("\r\nx");
       },
       25, 26},
  };
  for (const Case& c : cases) {
    Screen fixed;
    Screen growing(kRows, true);
    c.act(fixed);
    c.act(growing);
    EXPECT_EQ(fixed.rows_used(), c.fixed) << c.name;
    EXPECT_EQ(growing.rows_used(), c.growing) << c.name;
  }
}

// row_dirty(r) must be true exactly when some cell of row r is dirty. The loop goes to s.rows(),
// so it also covers row 26, which the line feed adds to the growing canvas.
TEST(ScreenRowsTest, RowDamageFollowsCellDamage) {
  for (bool grows : {false, true}) {
    Screen s(kRows, grows);
    s.TakeDamage();
    s.MoveTo(5, 3);
    s.Write("x");
    s.MoveTo(1, 25);
    s.Write("\r\n");
    for (int r = 1; r <= s.rows(); ++r) {
      bool any = false;
      for (int c = 1; c <= kColumns; ++c) any = any || s.dirty(c, r);
      EXPECT_EQ(s.row_dirty(r), any) << grows << " row " << r;
    }
    // Without this the loop would also pass if nothing at all were marked. The scroll takes the x
    // from row 3 to row 2; on the canvas it stays on row 3.
    EXPECT_TRUE(s.row_dirty(grows ? 3 : 2)) << grows;  // the x, moved up by a scroll
  }
}

}  // namespace
}  // namespace console
