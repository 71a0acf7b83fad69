// msgimport end to end: display files rendered to ANSI and imported again
// show the same cells, importing its own output again gives the same bytes,
// art of our own making is drawn pixel for pixel as ansilove draws it, and
// the command line's outputs, reports and refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "msgimport/reader.h"
#include "msgrender/formats.h"
#include "tests/msgrender/render_support.h"
#include "tests/support/seeds.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

// Runs the program inside the test's own directory, so plain names in the arguments are files
// there and outputs without a path land there too.
RunResult RunImport(const TempDir& dir, const std::vector<std::string>& args) {
  testsupport::RunOptions o;
  o.args = args;
  o.cwd = dir.path();
  return testsupport::RunProgram(MSGIMPORT, o);
}

// The cells an ANSI rendering shows, as the importer reads them.
msgimport::Grid Cells(const std::string& ansi) {
  msgimport::Grid grid(80);
  msgimport::Counts counts;
  // Only what comes before the first 0x1A is read, which keeps a record behind it from being
  // drawn. Without that byte find gives npos and substr the whole text.
  msgimport::Interpret(ansi.substr(0, ansi.find('\x1A')), {}, &grid, &counts);
  return grid;
}

// The two renderings show the same cells, except that the second may end
// with the row a full last row's wrap fills in that row's last colours
// (which a display file cannot leave out). Blank rows at the end count as
// not there.
void ExpectSameCells(const std::string& name, const msgimport::Grid& a, const msgimport::Grid& b) {
  auto shows = [](const msgimport::Grid& g, int r) {
    for (int c = 0; c < 80; ++c) {
      if (!msgrender::IsBareBlank(g.row(r)[c], false)) return true;
    }
    return false;
  };
  int rows_a = a.rows(), rows_b = b.rows();
  while (rows_a > 0 && !shows(a, rows_a - 1)) --rows_a;
  while (rows_b > 0 && !shows(b, rows_b - 1)) --rows_b;
  // If a ends in a full row 3 whose last cell is in 1F, b may have a row 4 of eighty blanks in 1F,
  // and that row is dropped. With one cell different it stays, and the row count check below
  // fails.
  if (rows_b == rows_a + 1 && rows_a > 0) {
    const console::Cell fill{' ', a.row(rows_a - 1)[79].attr};
    bool filled = true;
    for (int c = 0; c < 80; ++c) filled = filled && b.row(rows_b - 1)[c] == fill;
    if (filled) --rows_b;
  }
  // Must hold before the loop, which reads both grids up to rows_a. A failure leaves only this
  // function; the calling test goes on with its next name.
  ASSERT_EQ(rows_b, rows_a) << name;
  int wrong = 0;
  for (int r = 0; r < rows_a && wrong < 3; ++r) {
    for (int c = 0; c < 80 && wrong < 3; ++c) {
      const console::Cell& x = a.row(r)[c];
      const console::Cell& y = b.row(r)[c];
      // Two bare blanks pass even when their attributes differ, as neither shows anything.
      if (x != y && !(msgrender::IsBareBlank(x, false) && msgrender::IsBareBlank(y, false))) {
        ADD_FAILURE() << name << ": cell " << c + 1 << "," << r + 1 << " differs";
        ++wrong;
      }
    }
  }
}

struct Named {
  std::string name;
  std::string text;
};

// Display files around every kind of code and glyph, beside the sample
// board's own.
std::vector<Named> Corpus() {
  std::string backquotes, pipes;
  const char* hex = "0123456789ABCDEF";
  for (int h = 0; h < 16; ++h) {
    // Makes 256 codes, sixteen a line. The A and b after each are hexadecimal digits themselves,
    // so a reader that took more than two digits would lose them.
    for (int l = 0; l < 16; ++l) backquotes += std::string("`") + hex[h] + hex[l] + "Ab";
    backquotes += "\r\n";
  }
  for (int n = 0; n < 32; ++n)
    pipes += "|" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "x";
  return {
      {"every backquote pair", backquotes},
      {"every pipe number", pipes},
      {"invalid codes", "|32 |99 |3x `0c `g1 ``0A |`0 `|1 | 1 ` 0 end| `\r\n`0|"},
      {"long lines wrap", std::string(200, 'w') + "\r\n|1E" + std::string(79, 'x') + "\r\n" +
                              std::string(80, 'y') + "\r\n"},
      {"glyphs of control bytes", "a\tb\x1b[31mc\x01\x02\x7F\xFF\x00\xB0\xDB\r\n~SC~SMx"},
      {"coloured blanks and empty rows", "`1F   \r\n\r\n\r\n`40  x  \r\n`07"},
  };
}

TEST(MsgImportRoundTrip, RenderedDisplayFilesImportToTheSameCellsAndImportIsIdempotent) {
  TempDir dir;
  rendertest::MakeSampleBoard(dir.path());
  std::vector<std::string> names = rendertest::SampleDisplayFiles(dir.path());
  // Checked before the corpus is added, which would hide a sample board without display files.
  ASSERT_FALSE(names.empty());
  int k = 0;
  for (const Named& n : Corpus()) {
    const std::string name = "corpus" + std::to_string(++k) + ".msg";
    testsupport::WriteFile(dir / name, n.text);
    names.push_back(name);
  }
  // The display interpreter's fuzz seeds: a key script's number, then the
  // file; each file once.
  std::set<std::string> seen;
  for (const std::string& seed : testsupport::FuzzSeeds()) {
    // The test for an empty seed comes first, since substr(1) throws on an empty string. The
    // insert fails for a text already seen, so seeds that differ only in their first byte are run
    // once.
    if (seed.empty() || !seen.insert(seed.substr(1)).second) continue;
    const std::string name = "seed" + std::to_string(seen.size()) + ".msg";
    testsupport::WriteFile(dir / name, seed.substr(1));
    names.push_back(name);
  }
  ASSERT_GT(seen.size(), 5u);
  for (const std::string& name : names) {
    // Each name goes through four steps: rendered to first.ans, imported to imported.msg, rendered
    // to second.ans, imported to again.msg. The next name overwrites these files, so a failed step
    // has to end the test; otherwise the results of the name before could be compared.
    RunResult first = rendertest::RunRender(dir, {"--format=ansi", "-o", "first.ans", name});
    ASSERT_EQ(first.exit_code, 0) << name << first.err;
    RunResult imported = RunImport(dir, {"-o", "imported.msg", "first.ans"});
    ASSERT_EQ(imported.exit_code, 0) << name << imported.err;
    // Nothing on standard error means that the import replaced no glyph, mapped no colour and
    // skipped no sequence, as these are reported there.
    EXPECT_EQ(imported.err, "") << name;
    RunResult second =
        rendertest::RunRender(dir, {"--format=ansi", "-o", "second.ans", "imported.msg"});
    ASSERT_EQ(second.exit_code, 0) << name << second.err;
    ExpectSameCells(name, Cells(testsupport::ReadFile(dir / "first.ans")),
                    Cells(testsupport::ReadFile(dir / "second.ans")));
    // The second import must give the very bytes of the first, so a display file settles after one
    // pass.
    RunResult again = RunImport(dir, {"-o", "again.msg", "second.ans"});
    ASSERT_EQ(again.exit_code, 0) << name << again.err;
    EXPECT_EQ(testsupport::ReadFile(dir / "again.msg"), testsupport::ReadFile(dir / "imported.msg"))
        << name;
  }
}

std::string Sauce(int columns, bool ice) {
  // Adds up to the 128 bytes of a SAUCE record: 7, 75, 8, 4, 2, 2, 7, 1 and 22. The seven zero
  // bytes include the comment count, so the record announces no comment block.
  std::string r = "SAUCE00" + std::string(75, ' ') + "20270103" + std::string(4, '\0');
  r += "\1\1";
  r += static_cast<char>(columns & 0xFF);
  r += static_cast<char>(columns >> 8);
  r += std::string(7, '\0');
  r += static_cast<char>(ice ? 1 : 0);
  r += std::string(22, '\0');
  return r;
}

// Every glyph of a control byte that both ansilove and MSGSHOW draw.
std::string ControlGlyphs() {
  std::string text = "glyphs:";
  for (int b = 0; b < 32; ++b) {
    if (b != 7 && b != 8 && b != 9 && b != 10 && b != 13 && b != 26 && b != 27)
      text += static_cast<char>(b);
  }
  return text + "\x7F\xFF end";
}

// Art of our own making, the last row always holding a glyph.
std::vector<Named> Art() {
  std::string box = "\x1b[0;1;34m\xC9" + std::string(20, '\xCD') + "\xBB\r\n";
  for (int i = 0; i < 3; ++i)
    box += "\xBA\x1b[0;33;44m  shaded \xB0\xB1\xB2\xDB     \x1b[1;34;40m\xBA\r\n";
  // No line end follows, so the picture ends on a row that holds a glyph; an empty row at the end
  // could make the two images differ in height.
  box += "\xC8" + std::string(20, '\xCD') + "\xBC";
  std::string shade;
  for (int bg = 40; bg <= 47; ++bg) {
    shade += "\x1b[0;" + std::to_string(bg) + "m";
    // Eight foregrounds of six glyphs each make a row 48 columns wide, so no row wraps before its
    // line end.
    for (int fg = 30; fg <= 37; ++fg)
      shade += "\x1b[" + std::to_string(fg) + "m\xB0\xB1\xB2\x1b[1m\xB0\xB1\xB2\x1b[22m";
    shade += "\r\n";
  }
  shade += "\x1b[0;5;41mblink\x1b[0;7mreverse\x1b[1mbold reverse";
  // The names also steer the pixel test: "iCE" adds --ice and "width 40" sets the expected width,
  // so renaming that case changes how it is checked. Its fifty # wrap after forty, which leaves
  // ten and the word ice on row 2.
  return {
      {"box", box},
      {"shading", shade},
      {"cursor-positioned layout",
       "\x1b[2J\x1b[5;10Hfive ten\x1b[1;1Htop\x1b[s\x1b[3Bdown\x1b[u"
       "\x1b[20Cright\x1b[2Aup\x1b[12Dback\r\n\x1b[8;70H\x1b[1;32mend"},
      {"glyph in column 80",
       std::string(79, '-') + "|\r\n" + std::string(80, '=') + "\r\nafter\t~tab"},
      {"leaders of codes", "|12 `0A ~CA `1F |31 ~~~ ``` |||\x1b[31m|\x1b[32m`\x1b[33m~\r\nend"},
      {"control-byte glyphs", ControlGlyphs()},
      {"SAUCE width 40 with iCE colours",
       "\x1b[0;5;44m" + std::string(50, '#') + "\x1b[0;1;5;31;42mice" + "\x1A" + Sauce(40, true)},
  };
}

TEST(MsgImportPixels, ImportedArtIsDrawnPixelForPixelAsAnsiloveDrawsTheOriginal) {
  const std::string ansilove = rendertest::FindTool("ansilove");
  if (ansilove.empty() || !rendertest::CanDecodePng())
    GTEST_SKIP() << "ansilove or PNG support missing";
  TempDir dir;
  for (const Named& art : Art()) {
    // The width of a character cell in pixels: 80 columns make an image 640 or 720 pixels wide.
    for (int bits : {8, 9}) {
      testsupport::WriteFile(dir / "art.ans", art.text);
      const bool ice = art.name.find("iCE") != std::string::npos;
      ASSERT_EQ(rendertest::Shell("cd '" + dir.path() + "' && '" + ansilove + "' -q -S -b " +
                                  std::to_string(bits) + " -o ref.png art.ans >/dev/null 2>&1"),
                0)
          << art.name;
      RunResult imported = RunImport(dir, {"art.ans"});
      ASSERT_EQ(imported.exit_code, 0) << art.name << imported.err;
      std::vector<std::string> args = {"--format=png", "--columns=" + std::to_string(bits), "-o",
                                       "ours.png", "art.msg"};
      if (ice) args.insert(args.begin(), "--ice");
      RunResult rendered = rendertest::RunRender(dir, args);
      ASSERT_EQ(rendered.exit_code, 0) << art.name << rendered.err;
      rendertest::Image ref, ours;
      ASSERT_TRUE(rendertest::DecodePng(testsupport::ReadFile(dir / "ref.png"), &ref));
      ASSERT_TRUE(rendertest::DecodePng(testsupport::ReadFile(dir / "ours.png"), &ours));
      const int columns = art.name.find("width 40") != std::string::npos ? 40 : 80;
      // The art 40 columns wide must come to 320 or 360 pixels. Our image may be wider than
      // ansilove's, which the last loop below deals with.
      ASSERT_EQ(ref.width, columns * bits) << art.name;
      ASSERT_EQ(ref.height, ours.height) << art.name;
      int wrong = 0;
      for (int y = 0; y < ref.height && wrong < 3; ++y) {
        for (int x = 0; x < ref.width && wrong < 3; ++x) {
          if (ref.Pixel(x, y) != ours.Pixel(x, y)) {
            ADD_FAILURE() << art.name << " (" << bits << "-pixel columns): pixel " << x << "," << y
                          << " is " << std::hex << ours.Pixel(x, y) << ", ansilove "
                          << ref.Pixel(x, y);
            ++wrong;
          }
        }
      }
      // Beyond a narrower art's width nothing is drawn.
      for (int y = 0; y < ours.height && ours.width > ref.width && wrong < 3; ++y) {
        for (int x = ref.width; x < ours.width; ++x) {
          if (ours.Pixel(x, y) != 0) {
            ADD_FAILURE() << art.name << ": pixel " << x << "," << y << " beyond the art's width";
            ++wrong;
            // The inner loop has no limit of its own, so without this each stray pixel of the row
            // would be reported.
            break;
          }
        }
      }
    }
  }
}

TEST(MsgImportCommandLine, OutputsReportsAndRefusals) {
  TempDir dir;
  for (const char* option : {"--help", "--version"}) {
    RunResult asked = RunImport(dir, {option});
    EXPECT_EQ(asked.exit_code, 0) << option;
    EXPECT_NE(asked.out.find("msgimport"), std::string::npos) << option;
    EXPECT_EQ(asked.err, "") << option;
  }
  // Asking for help or the version must write nothing, which can be checked here because the test
  // has put no file in the directory yet.
  EXPECT_TRUE(testsupport::DirectoryContents(dir.path()).empty());

  // The sequence with 4 is skipped and the bell's glyph becomes F9, hence one of each in the
  // report, while the zero takes the plural "colours".
  testsupport::WriteFile(dir / "art.ans", "\x1b[4mA\x07");
  RunResult r = RunImport(dir, {"art.ans"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "msgimport: art.ans: 1 glyph substituted, 0 colours mapped, 1 sequence skipped\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "art.msg"), "A\xF9");
  testsupport::WriteFile(dir / "bells.ans", "\x07\x07\x1b[38;2;1;2;3mB");
  r = RunImport(dir, {"-o", "-", "bells.ans"});
  EXPECT_EQ(r.err,
            "msgimport: bells.ans: 2 glyphs substituted, 1 colour mapped, 0 sequences skipped\n");

  r = RunImport(dir, {"--quiet", "-o", "-", "art.ans"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "A\xF9");
  EXPECT_EQ(r.err, "");

  // One skipped sequence is enough for --strict to fail the run, and no display file is left.
  testsupport::WriteFile(dir / "strict.ans", "\x1b[4mA");
  r = RunImport(dir, {"--strict", "strict.ans"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(testsupport::FileExists(dir / "strict.msg"));

  // A display file never takes the place of an input, its own or another
  // one's: the run stops before it writes anything.
  testsupport::WriteFile(dir / "same.msg", "A");
  // The name made from same.msg is same.msg again, so the run is refused and the text stays as it
  // was.
  r = RunImport(dir, {"--from=text", "same.msg"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, testsupport::WithDir("msgimport: DIR/same.msg is one of the inputs "
                                        "(DIR/same.msg); nothing is written\n",
                                        dir));
  EXPECT_EQ(testsupport::ReadFile(dir / "same.msg"), "A");
  // art.ans would be written to art.msg, which is also the file that ART.MSG finds, as case does
  // not count in an input's name. art.msg must still hold the result of the first run.
  r = RunImport(dir, {"-d", dir.path(), "art.ans", "ART.MSG"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, testsupport::WithDir("msgimport: DIR/art.msg is one of the inputs "
                                        "(DIR/ART.MSG); nothing is written\n",
                                        dir));
  EXPECT_EQ(testsupport::ReadFile(dir / "art.msg"), "A\xF9");

  r = RunImport(dir, {"missing.ans"});
  EXPECT_EQ(r.exit_code, 2);
  r = RunImport(dir, {"--from=word", "art.ans"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "msgimport: unknown input kind 'word' (ansi, pcboard, pipe or text) "
            "(msgimport --help shows the usage)\n");
  // The record's 132 columns are more than the 80 of a display file: refused without --crop, while
  // the same file is imported with it.
  testsupport::WriteFile(dir / "wide.ans", "AB" + Sauce(132, false));
  r = RunImport(dir, {"wide.ans"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(testsupport::FileExists(dir / "wide.msg"));
  r = RunImport(dir, {"--crop", "--output", "wide.msg", "wide.ans"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(dir / "wide.msg"), "AB");
  r = RunImport(dir, {"-o", "x.msg", "art.ans", "strict.ans"});
  EXPECT_EQ(r.exit_code, 1);

  // No --from is given: the name ending in .pcb is enough to have @X1F read as a colour code and
  // not drawn as text.
  testsupport::WriteFile(dir / "codes.pcb", "@X1Fpc");
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  r = RunImport(dir, {"-d", "out", "codes.pcb"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(dir / "out/codes.msg"), "`1Fpc");
}

}  // namespace
