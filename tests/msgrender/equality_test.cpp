// msgrender --rows=25 --format=utf8 shows, cell for cell and colours
// included, the final screen of MSGSHOW run headless over the same file with
// paging and abort off: over the sample board's display files and a corpus
// built here around every kind of code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/msgrender/render_support.h"
#include "viewer/macrotable.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

// Tests one program against another instead of against written-down screens: both get the same
// display text, and their last screens are compared cell by cell. A Named pairs that text with the
// label its failures carry. CompareWithMsgShow takes a text through both runs and ends in
// ExpectSameScreen; the coloured cases use ShownByMsgShow, so that one MSGSHOW screen can be held
// against two renderings. Cases in a test share a directory and overwrite each other's files.
struct Named {
  std::string name;
  std::string text;
};

// Lines(3, "y") gives y1, y2 and y3, each ended by CR LF, which leaves the cursor on a fourth row.
std::string Lines(int count, const std::string& each) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += each + std::to_string(i) + "\r\n";
  return text;
}

std::vector<Named> Corpus() {
  std::vector<Named> corpus;
  std::string backquotes;
  const char* hex = "0123456789ABCDEF";
  for (int h = 0; h < 16; ++h) {
    // The 16 pairs of a row share their first digit, so the row of a wrong cell tells that digit.
    for (int l = 0; l < 16; ++l) backquotes += std::string("`") + hex[h] + hex[l] + "#";
    backquotes += "\r\n";
  }
  corpus.push_back({"every backquote pair", backquotes});
  std::string pipes;
  for (int n = 0; n < 32; ++n)
    pipes += "|" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "# ";
  corpus.push_back({"every pipe number", pipes + "\r\n`1E|17|28x|05|31y"});
  corpus.push_back({"invalid codes", "|32 |99 |3x `0c `g1 ``0A |`0 `|1 | 1 ` 0 end| `\r\n`0|"});
  std::string values;
  // Walks the viewer's own table, so a key added there is tested with no change here.
  for (const auto& entry : viewer::kMacroDefaults) values += std::string("~") + entry.key + " ";
  corpus.push_back({"every macro value", values});
  corpus.push_back({"every modifier",
                    "[~EC20~SA][~EE05~UF][~EL12~UF][~ER12~UF]\r\n[~EM~UR][~EN~SB][~EP _~SA]"
                    "[~EU~UR][~EW~UR][~ES~UF][~EU~EM~EN~EW~ER30~EL30~EC30~EE30~EP Z~UR]\r\n"
                    "[~ECab~SA][~EC00~SA][~EX~xx~ab]"});
  corpus.push_back({"cursor and clear codes", Lines(10, "before ") +
                                                  "~SC after clear~SMnext~SH~SH!~SI~SI?\r\n"
                                                  "overwritten~SRnew\r\n~SG~SW~SP done ~SD ~ST"});
  // Lengths around the 80-column edge: 200 cells fill two rows and 40 cells of a third, 79 stop
  // one short, 80 end exactly on it.
  corpus.push_back({"long lines wrap", std::string(200, 'w') + "\r\n|1E" + std::string(79, 'x') +
                                           "\r\n" + std::string(80, 'y') + "\r\n"});
  corpus.push_back({"more than 25 rows",
                    "`1F" + Lines(40, "row ") + "~SC`4Enew page\r\n" + Lines(30, "again ")});
  corpus.push_back({"control bytes",
                    "a\tb\x1b[31mc\x01\x02\x7F\xFF\x00\xB0\xDB\r\nbell\x07 bs\x08!\nlf"
                    "\x1A after the end"});
  return corpus;
}

// Compares the rendering with MSGSHOW's final screen; a cell the rendering
// dropped from a row's end must be a blank on black there.
void ExpectSameScreen(const std::string& name, const std::string& utf8,
                      const testsupport::Snapshot& s) {
  const auto rows = rendertest::ParseUtf8(utf8);
  ASSERT_LE(rows.size(), 25u) << name;
  int differences = 0;
  for (int r = 1; r <= 25 && differences < 5; ++r) {
    // Screen rows count from 1, the parsed vector from 0. A row past the rendering's end has no
    // cells shown, so all 80 go to the blank check below.
    const std::size_t shown = static_cast<std::size_t>(r) <= rows.size()
                                  ? rows[static_cast<std::size_t>(r - 1)].size()
                                  : 0;
    for (int c = 1; c <= 80; ++c) {
      const auto ch = static_cast<std::uint8_t>(s.Text(c, r, 1)[0]);
      const std::uint8_t attr = s.Attr(c, r);
      bool same;
      if (static_cast<std::size_t>(c) <= shown) {
        const console::Cell& cell =
            rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        same = cell.ch == ch && cell.attr == attr;
      } else {
        // The foreground is left out because a blank does not show it: a space in 0x07 passes, one
        // in 0x17 fails.
        same = ch == ' ' && console::Background(attr) == 0;
      }
      if (!same) {
        ADD_FAILURE() << name << ": cell " << c << "," << r << " differs (msgshow '" << ch
                      << "' attr " << int{attr} << ")";
        ++differences;
      }
    }
  }
}

testsupport::Snapshot ShownByMsgShow(const TempDir& dir, const std::string& name,
                                     const std::string& text) {
  // The prefix goes only into MSGSHOW's copy; the rendering reads the text without it.
  testsupport::WriteFile(dir / "shown.msg", "~DA~DD" + text);
  testsupport::RunOptions o;
  o.args = {"shown"};
  o.cwd = dir.path();
  RunResult shown = testsupport::RunProgram(MSGSHOW, o);
  // EXPECT, because gtest's ASSERT macros need a function returning void. With no snapshot an
  // empty one goes back, and the caller's check for 25 rows stops the test.
  EXPECT_EQ(shown.exit_code, 0) << name;
  return shown.snapshots.empty() ? testsupport::Snapshot{} : shown.last();
}

void CompareWithMsgShow(const TempDir& dir, const std::string& name, const std::string& file,
                        const std::string& text) {
  // The file must not be named shown.msg, or the next write would replace it with the prefixed
  // text.
  testsupport::WriteFile(dir / file, text);
  testsupport::WriteFile(dir / "shown.msg", "~DA~DD" + text);
  testsupport::RunOptions o;
  o.args = {"shown"};
  o.cwd = dir.path();
  for (int i = 0; i < 50; ++i) o.keys += "|x";
  RunResult shown = testsupport::RunProgram(MSGSHOW, o);
  ASSERT_EQ(shown.exit_code, 0) << name;
  RunResult r = rendertest::RunRender(dir, {"--rows=25", "--format=utf8", file});
  ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
  EXPECT_EQ(r.err, "") << name;
  ExpectSameScreen(name, r.out, shown.last());
}

// Clears and scrolls in a colour: MSGSHOW fills the cleared screen, and each
// row that scrolls in, with blanks in the current colours. --rows=25 gives
// all 25 rows so; the growing canvas gives every row up to the last one
// written or coloured, and its last 25 rows are MSGSHOW's screen.
TEST(MsgShowEquality, ColouredClearsAndScrollsOnTheScreenAndOnTheCanvas) {
  // Thirty lines leave the cursor on row 31, so a 25-row screen scrolls six times and matches
  // canvas rows 7 to 31. In the last case z is on row 64, and rows 40 to 64 are compared, so the
  // change of colours falls inside the screen.
  const Named cases[] = {
      {"coloured clear", "`1F~SChello"},
      {"coloured clear, then other colours", "text\r\n`1F~SC`07abc\r\nde|20f"},
      {"coloured scroll", "`1F" + Lines(30, "line ")},
      {"coloured scroll past a thousand rows", "`1F" + Lines(1030, "line ")},
      {"coloured clear far down, then a scroll",
       Lines(3000, "row ") + "`2A~SC" + Lines(40, "again ") + "end"},
      {"a scroll in one colour, the last rows in another",
       "`4E" + Lines(60, "x") + "`07" + Lines(3, "y") + "z"},
  };
  TempDir dir;
  for (const Named& c : cases) {
    testsupport::WriteFile(dir / "t.msg", c.text);
    const testsupport::Snapshot shown = ShownByMsgShow(dir, c.name, c.text);
    ASSERT_EQ(shown.rows.size(), 25u) << c.name;

    RunResult screen = rendertest::RunRender(dir, {"--rows=25", "--format=utf8", "t"});
    ASSERT_EQ(screen.exit_code, 0) << c.name << ": " << screen.err;
    // ExpectSameScreen accepts fewer rows, so the full count is asked for here: blank rows on a
    // colour must not be dropped.
    EXPECT_EQ(rendertest::ParseUtf8(screen.out).size(), 25u) << c.name;
    ExpectSameScreen(c.name + " (--rows=25)", screen.out, shown);

    RunResult canvas = rendertest::RunRender(dir, {"--format=utf8", "t"});
    ASSERT_EQ(canvas.exit_code, 0) << c.name << ": " << canvas.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < canvas.out.size();) {
      const std::size_t end = canvas.out.find('\n', start);
      lines.push_back(canvas.out.substr(start, end - start + 1));
      start = end + 1;
    }
    // Each case ends on a row written or coloured, so the canvas's last row
    // is MSGSHOW's last.
    ASSERT_GE(lines.size(), 25u) << c.name;
    std::string last_screen;
    // The size check above keeps the subtraction from wrapping. With 41 rows this takes indexes 16
    // to 40. Starting midway works only if no row leans on colours set in a row above.
    for (std::size_t i = lines.size() - 25; i < lines.size(); ++i) last_screen += lines[i];
    ExpectSameScreen(c.name + " (canvas)", last_screen, shown);
  }
}

TEST(MsgShowEquality, SampleBoardDisplayFiles) {
  TempDir dir;
  rendertest::MakeSampleBoard(dir.path());
  const auto files = rendertest::SampleDisplayFiles(dir.path());
  // Without this, an empty list would pass with nothing compared.
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) {
    CompareWithMsgShow(dir, f, f, testsupport::ReadFile(dir / f));
  }
}

TEST(MsgShowEquality, GeneratedCorpus) {
  TempDir dir;
  for (const Named& n : Corpus()) CompareWithMsgShow(dir, n.name, "t.msg", n.text);
}

}  // namespace
