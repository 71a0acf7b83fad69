// The sample board as the README's first command shows it: the welcome
// screen, drawn with box, shade and block glyphs in colour and holding the
// board's own name, fills the first page up to the first pause; the colour
// codes' title starts the second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/support/run.h"

namespace {

TEST(SampleBoard, WelcomeScreenOfGlyphsFillsTheFirstPage) {
  testsupport::TempDir board;
  const std::string command = std::string(MKSAMPLE) + " '" + board.path() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  testsupport::RunOptions o;
  o.cwd = board.path();
  o.args = {"welcome"};
  o.keys = "|x|x|x";  // one key at each pause
  o.env = {{"TG", "."}};
  const auto r = RunProgram(MSGSHOW, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 3u);
  const auto& first = r.snapshots[0];
  ASSERT_EQ(first.kind, "wait");
  EXPECT_EQ(first.Row(25), "Press a key for more...");
  // Code page 437: double and single box lines, the three shades, the full
  // and half blocks.
  const std::set<unsigned char> wanted = {0xC9, 0xCD, 0xBA, 0xBC, 0xDA, 0xC4, 0xB3, 0xB0,
                                          0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE};
  std::set<unsigned char> seen;
  std::set<int> colours;
  for (int row = 1; row <= 24; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const auto glyph = static_cast<unsigned char>(first.Text(col, row, 1)[0]);
      if (wanted.count(glyph)) {
        seen.insert(glyph);
        colours.insert(first.Attr(col, row));
      }
    }
  }
  EXPECT_EQ(seen, wanted) << first.Screen();
  EXPECT_GE(colours.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(first.Text(1, 1, 1)[0]), 0xC9) << first.Screen();
  EXPECT_NE(first.Screen().find("The Lantern Room BBS"), std::string::npos) << first.Screen();
  EXPECT_EQ(r.snapshots[1].Row(1), " Colour codes") << r.snapshots[1].Screen();
}

TEST(SampleBoard, AFolderThatCannotBeMadeIsOneFailureLine) {
  testsupport::TempDir dir;
  testsupport::RunOptions o;
  o.cwd = dir.path();
  o.args = {"missing/board"};
  const auto r = RunProgram(MKSAMPLE, o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            testsupport::WithDir(
                "mksample: cannot create DIR/missing/board: path not found (DOS error 3)\n", dir));
}

}  // namespace
