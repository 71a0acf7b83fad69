// The images and the page checked with the tools of the field: ansilove's
// own drawing of our ANSI output against our PNG, and the page in headless
// Chromium. Each test skips when its tool is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/msgrender/render_support.h"

namespace {

using rendertest::Image;
using rendertest::RunRender;
using testsupport::RunResult;
using testsupport::TempDir;

// Every background under text and under blanks, blinking or not, and the
// sample board's welcome screen.
std::string ColourFixture() {
  std::string text = "`1F" + std::string(80, ' ');  // a full row: its width is 80 cells
  const char* hex = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    text += std::string("`0Frow ") + hex[high] + " ";
    for (int low = 0; low < 16; ++low) text += std::string("`") + hex[high] + hex[low] + "Ab  ";
    text += "\r\n";
  }
  return text;
}

// The cells of the rendering, rows of 80 with the dropped ends filled in.
std::vector<std::vector<console::Cell>> Model(const TempDir& dir, const std::string& file,
                                              bool ice) {
  std::vector<std::string> args = {"--format=utf8", file};
  if (ice) args.insert(args.begin(), "--ice");
  RunResult r = RunRender(dir, args);
  auto rows = rendertest::ParseUtf8(r.out, ice);
  for (auto& row : rows) row.resize(80);
  return rows;
}

// Each cell whose glyph leaves the cell's top left pixel empty shows the
// cell's background colour there.
void ExpectCellBackgrounds(const std::string& name, const Image& image, int bits,
                           const std::vector<std::vector<console::Cell>>& model, bool ice) {
  ASSERT_EQ(image.width, 80 * bits) << name;
  ASSERT_EQ(image.height, static_cast<int>(model.size()) * 16) << name;
  int wrong = 0;
  for (std::size_t r = 0; r < model.size() && wrong < 5; ++r) {
    for (int c = 0; c < 80; ++c) {
      const console::Cell& cell = model[r][static_cast<std::size_t>(c)];
      if (cell.ch < 0x20 || cell.ch > 0x7E) continue;
      const std::uint32_t want = rendertest::VgaColour(rendertest::CellBackground(cell.attr, ice));
      const std::uint32_t got = image.Pixel(c * bits, static_cast<int>(r) * 16);
      if (got != want) {
        ADD_FAILURE() << name << ": cell " << c + 1 << "," << r + 1 << " background " << std::hex
                      << got << ", model " << want;
        ++wrong;
      }
    }
  }
}

TEST(MsgRenderPng, AnsiloveOnOurAnsiDrawsOurPngAndTheModelsBackgrounds) {
  const std::string ansilove = rendertest::FindTool("ansilove");
  if (ansilove.empty()) GTEST_SKIP() << "ansilove is not installed";
  if (!rendertest::CanDecodePng()) GTEST_SKIP() << "built without a PNG decoder";
  TempDir dir;
  rendertest::MakeSampleBoard(dir.path());
  testsupport::WriteFile(dir / "grid.msg", ColourFixture());
  struct Case {
    const char* file;
    int bits;
    bool ice;
  };
  const Case cases[] = {{"grid.msg", 8, false},
                        {"grid.msg", 9, false},
                        {"grid.msg", 8, true},
                        {"welcome.msg", 8, false},
                        {"welcome.msg", 9, true}};
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.file) + " " + std::to_string(c.bits) + (c.ice ? " ice" : "");
    std::vector<std::string> options = {"--columns=" + std::to_string(c.bits)};
    if (c.ice) options.push_back("--ice");
    std::vector<std::string> ansi_args = options, png_args = options;
    ansi_args.insert(ansi_args.end(), {"-o", "out.ans", c.file});
    png_args.insert(png_args.end(), {"-o", "out.png", c.file});
    ASSERT_EQ(RunRender(dir, ansi_args).exit_code, 0) << name;
    ASSERT_EQ(RunRender(dir, png_args).exit_code, 0) << name;
    // -S: the drawing options from our SAUCE record (the iCE flag).
    const std::string command = "cd '" + dir.path() + "' && '" + ansilove + "' -S -b " +
                                std::to_string(c.bits) + " out.ans -o theirs.png >/dev/null 2>&1";
    ASSERT_EQ(rendertest::Shell(command), 0) << name;
    Image ours, theirs;
    ASSERT_TRUE(rendertest::DecodePng(testsupport::ReadFile(dir / "out.png"), &ours)) << name;
    ASSERT_TRUE(rendertest::DecodePng(testsupport::ReadFile(dir / "theirs.png"), &theirs)) << name;
    EXPECT_EQ(ours.width, theirs.width) << name;
    EXPECT_EQ(ours.height, theirs.height) << name;
    EXPECT_TRUE(ours.rgb == theirs.rgb) << name << ": the images differ";
    ExpectCellBackgrounds(name, ours, c.bits, Model(dir, c.file, c.ice), c.ice);
  }
}

// The height of a page's row in a window wide enough for 16-pixel glyphs.
constexpr int kPageRow = 18;

// Chromium, headless, on a page of `dir`; gives the exit code.
int Chromium(const TempDir& dir, const std::string& arguments, std::string* output) {
  const std::string chromium = rendertest::FindTool("chromium");
  std::string command = "cd '" + dir.path() + "' && timeout 120 '" + chromium +
                        "' --headless --disable-gpu --no-first-run --disable-background-networking "
                        "--disable-component-update --disable-sync --hide-scrollbars "
                        "--user-data-dir='" +
                        dir / "profile" + "' ";
  if (::geteuid() == 0) command += "--no-sandbox ";
  command += arguments + " 2>/dev/null";
  return rendertest::Shell(command, output);
}

// The text of the page's <pre> as the browser holds it: tags dropped,
// character references decoded.
std::string PreText(const std::string& dom) {
  std::size_t start = dom.find("<pre>");
  std::size_t end = dom.find("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "(no pre)";
  std::string inner = dom.substr(start + 5, end - start - 5);
  std::string text;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '<') {
      i = inner.find('>', i);
      continue;
    }
    if (inner[i] == '&') {
      std::size_t semi = inner.find(';', i);
      const std::string entity = inner.substr(i, semi - i + 1);
      const std::pair<const char*, const char*> kEntities[] = {{"&amp;", "&"}, {"&lt;", "<"},
                                                               {"&gt;", ">"},  {"&quot;", "\""},
                                                               {"&#39;", "'"}, {"&nbsp;", " "}};
      bool known = false;
      for (const auto& [e, t] : kEntities) {
        if (entity == e) {
          text += t;
          known = true;
        }
      }
      if (!known) text += entity;
      i = semi;
      continue;
    }
    text += inner[i];
  }
  // A line break right after <pre> is not part of the text.
  if (!text.empty() && text[0] == '\n') text.erase(0, 1);
  return text;
}

TEST(MsgRenderHtml, ChromiumShowsTheModelsBackgroundsAndTheTextAsUtf8) {
  if (rendertest::FindTool("chromium").empty()) GTEST_SKIP() << "chromium is not installed";
  if (!rendertest::CanDecodePng()) GTEST_SKIP() << "built without a PNG decoder";
  TempDir dir;
  rendertest::MakeSampleBoard(dir.path());
  testsupport::WriteFile(dir / "grid.msg", ColourFixture());
  testsupport::WriteFile(
      dir / "tricky.msg",
      "<script>document.title='x'</script> & &amp; </pre> <b>bold</b> \"q\"\r\n`4Eend");
  for (bool ice : {false, true}) {
    for (const char* file : {"grid.msg", "welcome.msg", "tricky.msg"}) {
      const std::string name = std::string(file) + (ice ? " ice" : "");
      std::vector<std::string> args = {"-o", "page.html", file};
      if (ice) args.insert(args.begin(), "--ice");
      ASSERT_EQ(RunRender(dir, args).exit_code, 0) << name;
      const auto model = Model(dir, file, ice);
      std::vector<std::string> text_args = {"--format=utf8", file};
      if (ice) text_args.insert(text_args.begin(), "--ice");
      const std::string utf8 = RunRender(dir, text_args).out;

      std::string dom;
      ASSERT_EQ(Chromium(dir, "--dump-dom page.html", &dom), 0) << name;
      EXPECT_EQ(PreText(dom), rendertest::StripSgr(utf8)) << name;
      EXPECT_EQ(dom.find("<script"), std::string::npos) << name;

      const int height = static_cast<int>(model.size()) * kPageRow;
      std::string ignored;
      ASSERT_EQ(Chromium(dir,
                         "--window-size=1000," + std::to_string(height + kPageRow) +
                             " --screenshot='" + dir / "shot.png" + "' page.html",
                         &ignored),
                0)
          << name;
      Image shot;
      ASSERT_TRUE(rendertest::DecodePng(testsupport::ReadFile(dir / "shot.png"), &shot)) << name;
      // The cell width from a row the page shows on a background all along:
      // the grid's first row, or the widest background run found.
      int right = 0;
      for (int x = 0; x < shot.width; ++x) {
        if (shot.Pixel(x, kPageRow / 2) != 0x000000) right = x + 1;
      }
      if (std::string(file) != "grid.msg") continue;  // only the grid has a full first row
      const double cell = right / 80.0;
      ASSERT_GT(cell, 5.0) << name;
      int wrong = 0;
      for (std::size_t r = 0; r < model.size() && wrong < 5; ++r) {
        for (int c = 0; c < 80; ++c) {
          const console::Cell& m = model[r][static_cast<std::size_t>(c)];
          if (m.ch != ' ') continue;  // a blank shows its background at its centre
          const std::uint32_t want = rendertest::VgaColour(rendertest::CellBackground(m.attr, ice));
          const std::uint32_t got = shot.Pixel(static_cast<int>((c + 0.5) * cell),
                                               static_cast<int>(r) * kPageRow + kPageRow / 2);
          if (got != want) {
            ADD_FAILURE() << name << ": cell " << c + 1 << "," << r + 1 << " shows " << std::hex
                          << got << ", model " << want;
            ++wrong;
          }
        }
      }
    }
  }
}

// The page on a phone's width and a desktop's, at two zoom levels: 80
// columns fit the window (no horizontal scroll), and rows of block glyphs
// join with no pixel row of background between them.
TEST(MsgRenderHtml, FitsAPhoneAndRowsOfBlocksJoinAtTwoZoomLevels) {
  if (rendertest::FindTool("chromium").empty()) GTEST_SKIP() << "chromium is not installed";
  if (!rendertest::CanDecodePng()) GTEST_SKIP() << "built without a PNG decoder";
  TempDir dir;
  // Ten rows of white full blocks on blue, one of light red ones, one of
  // upper half blocks.
  std::string blocks;
  for (int r = 0; r < 10; ++r) blocks += "`1F" + std::string(79, '\xDB') + "\r\n";
  blocks += "`1C" + std::string(79, '\xDB') + "\r\n";
  blocks += "`1E" + std::string(79, '\xDF') + "\r\n`07end";  // upper halves, yellow on blue
  testsupport::WriteFile(dir / "blocks.msg", blocks);
  ASSERT_EQ(RunRender(dir, {"-o", "page.html", "blocks"}).exit_code, 0);
  const std::string page = testsupport::ReadFile(dir / "page.html");
  // A copy of the page that says its widths in its title.
  std::string measured = page;
  measured.insert(measured.rfind("</body>"),
                  "<script>document.title=document.documentElement.scrollWidth+' '+"
                  "window.innerWidth</script>");
  testsupport::WriteFile(dir / "measured.html", measured);
  for (int width : {390, 1280}) {
    std::string dom;
    ASSERT_EQ(
        Chromium(dir,
                 "--window-size=" + std::to_string(width) + ",800 --dump-dom " + "measured.html",
                 &dom),
        0);
    const std::size_t t = dom.find("<title>");
    ASSERT_NE(t, std::string::npos) << width;
    int scroll = 0, inner = 0;
    ASSERT_EQ(std::sscanf(dom.c_str() + t + 7, "%d %d", &scroll, &inner), 2) << dom.substr(t, 40);
    EXPECT_LE(scroll, inner) << width << " px: the page scrolls sideways";
    for (int zoom : {1, 2}) {
      const std::string name = std::to_string(width) + " px at zoom " + std::to_string(zoom);
      const std::string shot_name = dir / ("shot" + std::to_string(width) + std::to_string(zoom));
      std::string ignored;
      ASSERT_EQ(Chromium(dir,
                         "--force-device-scale-factor=" + std::to_string(zoom) +
                             " --window-size=" + std::to_string(width) + ",400 --screenshot='" +
                             shot_name + ".png' page.html",
                         &ignored),
                0)
          << name;
      Image shot;
      ASSERT_TRUE(rendertest::DecodePng(testsupport::ReadFile(shot_name + ".png"), &shot)) << name;
      // Down a column through the middle of the blocks: one run of white,
      // ten rows tall, then at once the red row, one row tall. A column may
      // fall on the blended edge between two glyphs, so the colours are
      // taken as near white and near light red; the blue behind is neither.
      auto near = [](std::uint32_t pixel, std::uint32_t colour) {
        for (int shift : {0, 8, 16}) {
          const int a = static_cast<int>((pixel >> shift) & 0xFF);
          const int b = static_cast<int>((colour >> shift) & 0xFF);
          if (a - b > 24 || b - a > 24) return false;
        }
        return true;
      };
      for (int x : {20 * zoom, shot.width / 3}) {
        int y = 0;
        while (y < shot.height && near(shot.Pixel(x, y), 0xFFFFFF)) ++y;
        const int white = y;
        while (y < shot.height && near(shot.Pixel(x, y), 0xFF5555)) ++y;
        const int red = y - white;
        ASSERT_GT(red, 3) << name << ", x " << x << ": the red row does not follow the white ones"
                          << " at once (pixel " << std::hex << shot.Pixel(x, white) << ")";
        EXPECT_EQ(white, 10 * red) << name << ", x " << x << ": a gap between rows";
        // The upper half block: yellow for half the row, then blue.
        const int half = y;
        while (y < shot.height && near(shot.Pixel(x, y), 0xFFFF55)) ++y;
        const int yellow = y - half;
        while (y < shot.height && near(shot.Pixel(x, y), 0x0000AA)) ++y;
        EXPECT_LE(std::abs(2 * yellow - red), 1) << name << ", x " << x;
        EXPECT_LE(std::abs(2 * (y - half - yellow) - red), 1) << name << ", x " << x;
      }
    }
  }
}

}  // namespace

namespace {

// The PNG images a page embeds as data, decoded.
std::vector<Image> EmbeddedImages(const std::string& page) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<Image> images;
  const std::string lead = "src=\"data:image/png;base64,";
  for (std::size_t at = page.find(lead); at != std::string::npos; at = page.find(lead, at + 1)) {
    const std::size_t start = at + lead.size();
    const std::size_t end = page.find('"', start);
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = start; i < end && page[i] != '='; ++i) {
      bits = bits << 6 | static_cast<std::uint32_t>(kDigits.find(page[i]));
      count += 6;
      if (count >= 8) {
        count -= 8;
        bytes += static_cast<char>((bits >> count) & 0xFF);
      }
    }
    Image image;
    if (rendertest::DecodePng(bytes, &image)) images.push_back(image);
  }
  return images;
}

}  // namespace

// --index writes one self-contained page beside the results that links
// each of them, with its first screen as a thumbnail where images can be
// drawn; --title names a page.
TEST(MsgRenderHtml, IndexLinksEveryPageWithAThumbnail) {
  TempDir dir;
  rendertest::MakeSampleBoard(dir.path());
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  const auto files = rendertest::SampleDisplayFiles(dir.path());
  ASSERT_GE(files.size(), 2u);
  std::vector<std::string> args = {"-d", "out", "--index", "--format=html"};
  args.insert(args.end(), files.begin(), files.end());
  RunResult r = RunRender(dir, args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string index = testsupport::ReadFile(dir / "out/index.html");
  for (const std::string& f : files) {
    const std::string page = f.substr(0, f.size() - 4) + ".html";
    EXPECT_NE(index.find("<a href=\"" + page + "\">"), std::string::npos) << page;
    EXPECT_TRUE(testsupport::FileExists(dir / ("out/" + page))) << page;
    EXPECT_NE(index.find(f), std::string::npos) << f;  // the title, the file's name
  }
  for (const char* outside : {"<script", "<link", "url(", "http:", "https:"}) {
    EXPECT_EQ(index.find(outside), std::string::npos) << outside;
  }
  if (RunRender(dir, {"--format=png", "-o", "probe.png", files[0]}).exit_code == 0 &&
      rendertest::CanDecodePng()) {
    const auto images = EmbeddedImages(index);
    ASSERT_EQ(images.size(), files.size());
    for (const Image& image : images) {
      EXPECT_EQ(image.width, 640);
      EXPECT_GT(image.height, 0);
      EXPECT_LE(image.height, 25 * 16);  // the first screen only
    }
  }

  testsupport::WriteFile(dir / "t.msg", "x");
  for (const auto& [args_title, want] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-f", "html", "t"}, "<title>t.msg</title>"},
           {{"-f", "html", "--title=Welcome & more", "t"}, "<title>Welcome &amp; more</title>"},
           {{"-f", "html", "--title", "bell\x07 here", "t"}, "<title>bell here</title>"},
       }) {
    RunResult page = RunRender(dir, args_title);
    EXPECT_NE(page.out.find(want), std::string::npos) << want << "\n" << page.out.substr(0, 300);
  }
}
