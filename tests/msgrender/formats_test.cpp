// The output formats over small screens made here: the ANSI dialect and its
// SAUCE record, the UTF-8 text, the web page's runs and escaping.
#include "msgrender/formats.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/msgrender/render_support.h"

namespace {

using console::Screen;
using msgrender::AnsiOptions;

// A growing canvas with `text` written from the top in `attr`.
Screen Canvas(const std::string& text, std::uint8_t attr = 0x07) {
  Screen s(1, true);
  // Comes before the write because cells take the attribute current when they are written; the
  // HTML test changes it between writes to get separate runs.
  s.set_attr(attr);
  s.Write(text);
  return s;
}

// The record is the last 128 bytes. The text must be at least that long, or the unsigned
// subtraction wraps and substr throws.
std::string Sauce(const std::string& ansi) { return ansi.substr(ansi.size() - 128); }

// Low byte first. The casts matter where char is signed: bytes FF FF must give 65535, not -1.
int Little16(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8;
}

TEST(AnsiFormat, RowsColoursAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::uint8_t attr;
    std::string body;
  };
  // The low four bits of an attribute are the foreground, the high four the background and blink.
  // PC colours have blue as 1 and red as 4, SGR the reverse, so 0x41 becomes 34 on 41. In 0xCF the
  // top bits of both halves become 5 and 1, leaving 37 on 41. A row of 80 cells wraps by itself
  // and needs no line end. Glyph 1B is replaced since it would start an escape sequence, 1A since
  // that byte marks the end of the body.
  const Case cases[] = {
      {"plain row, reset first and last", "ab", 0x07, "\x1b[0;37;40mab\r\n\x1b[0m"},
      {"bright foreground is bold", "x", 0x0E, "\x1b[0;1;33;40mx\r\n\x1b[0m"},
      {"PC blue is SGR 34, background red is 41", "x", 0x41, "\x1b[0;34;41mx\r\n\x1b[0m"},
      {"blink bit is SGR 5", "x", 0xCF, "\x1b[0;1;5;37;41mx\r\n\x1b[0m"},
      {"trailing blanks without a background dropped", "a   \r\n  \r\nb", 0x07,
       "\x1b[0;37;40ma\r\n\r\nb\r\n\x1b[0m"},
      {"trailing blanks on a background kept", "a  ", 0x17, "\x1b[0;37;44ma  \r\n\x1b[0m"},
      {"a full row gets no line end", std::string(80, 'f') + "g", 0x07,
       "\x1b[0;37;40m" + std::string(80, 'f') + "g\r\n\x1b[0m"},
      {"control glyphs become look-alikes", "\x09\x0B\x1A\x1B\x7F", 0x07,
       "\x1b[0;37;40mo\x0B\x10\x11\x7F\r\n\x1b[0m"},
  };
  for (const Case& c : cases) {
    Screen s = Canvas(c.text, c.attr);
    std::string ansi = msgrender::AnsiText(msgrender::ScreenRows(s, s.rows_used()), AnsiOptions{});
    EXPECT_EQ(std::string(msgrender::AnsiBody(ansi)), c.body) << c.name;
    EXPECT_EQ(ansi[c.body.size()], '\x1A') << c.name;
  }
}

TEST(AnsiFormat, SauceRecord) {
  Screen s = Canvas("one\r\ntwo\r\nthree");
  std::string ansi =
      msgrender::AnsiText(msgrender::ScreenRows(s, 3), AnsiOptions{true, "20001231"});
  std::string r = Sauce(ansi);
  EXPECT_EQ(r.substr(0, 7), "SAUCE00");
  EXPECT_EQ(r.substr(82, 8), "20001231");
  const std::size_t body = msgrender::AnsiBody(ansi).size();
  // The size is 32 bits, read as two halves, and counts the body without the 1A marker or the
  // record itself.
  EXPECT_EQ(static_cast<std::size_t>(Little16(r, 90) | Little16(r, 92) << 16), body);
  EXPECT_EQ(r[94], 1);  // character data
  EXPECT_EQ(r[95], 1);  // ANSi
  // The full width of the screen, though the longest row here has five characters.
  EXPECT_EQ(Little16(r, 96), 80);
  EXPECT_EQ(Little16(r, 98), 3);
  EXPECT_EQ(r[105] & 1, 1);  // iCE colours
  // The explicit length keeps the closing NUL in the comparison.
  EXPECT_EQ(r.substr(106, 8), std::string("IBM VGA\0", 8));
  EXPECT_EQ(ansi.size(), body + 1 + 128);
  std::string blink =
      Sauce(msgrender::AnsiText(msgrender::ScreenRows(s, 3), AnsiOptions{false, "20001231"}));
  EXPECT_EQ(blink[105] & 1, 0);
}

TEST(AnsiFormat, SauceRowCountClampedAt65535) {
  Screen s(1, true);
  // One cell this far down makes 70000 rows, more than the 16-bit field holds; cut to 16 bits the
  // count would read 4464.
  s.MoveTo(1, 70000);
  s.Write('x');
  std::string r =
      Sauce(msgrender::AnsiText(msgrender::ScreenRows(s, s.rows_used()), AnsiOptions{}));
  EXPECT_EQ(s.rows_used(), 70000);
  EXPECT_EQ(Little16(r, 98), 65535);
}

TEST(AnsiFormat, IceKeepsBlankCellsWithABrightBackground) {
  Screen s = Canvas("a  ", 0x87);  // blink on black: dark grey with iCE colours
  EXPECT_EQ(std::string(msgrender::AnsiBody(
                msgrender::AnsiText(msgrender::ScreenRows(s, 1), AnsiOptions{true}))),
            "\x1b[0;5;37;40ma  \r\n\x1b[0m");
  // The codes are the same as above, but without iCE the top bit is blink, and a blinking blank on
  // black shows nothing, so the two cells are dropped.
  EXPECT_EQ(std::string(msgrender::AnsiBody(
                msgrender::AnsiText(msgrender::ScreenRows(s, 1), AnsiOptions{false}))),
            "\x1b[0;5;37;40ma\r\n\x1b[0m");
}

TEST(Utf8Format, GlyphsAndTheRenderersColours) {
  struct Case {
    const char* name;
    std::string text;
    std::uint8_t attr;
    bool ice;
    std::string want;
  };
  // Unlike the ANSI dialect, a bright foreground is 93 here, not bold with 33. The top bit of 0xC1
  // gives blink on red 41, or with iCE the bright background 101. Glyph 1A stays an arrow, as it
  // is written as a Unicode character.
  const Case cases[] = {
      {"grey text", "ab", 0x07, false, "\x1b[0;37;40mab\x1b[0m\n"},
      {"CP437 glyphs", "\x01\xB0\xDB\x1A", 0x1E, false,
       "\x1b[0;93;44m\u263A\u2591\u2588\u2192\x1b[0m\n"},
      {"blink", "x", 0xC1, false, "\x1b[0;34;41;5mx\x1b[0m\n"},
      {"iCE: bright background", "x", 0xC1, true, "\x1b[0;34;101mx\x1b[0m\n"},
      {"empty rows are empty lines", "\r\n\r\nz", 0x07, false, "\n\n\x1b[0;37;40mz\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    Screen s = Canvas(c.text, c.attr);
    EXPECT_EQ(msgrender::Utf8Text(msgrender::ScreenRows(s, s.rows_used()), c.ice), c.want)
        << c.name;
  }
}

TEST(HtmlFormat, RunsClassesAndEscaping) {
  Screen s = Canvas("<script>&</pre>\"'", 0x1E);
  s.set_attr(0x07);
  s.Write(std::string_view(" plain"));
  s.set_attr(0x8C);
  s.Write('!');
  const std::string page = msgrender::HtmlPage(msgrender::ScreenRows(s, 1), false, "a<b");
  EXPECT_NE(page.find("<title>a&lt;b</title>"), std::string::npos);
  EXPECT_NE(
      page.find("<pre>\n<span class=\"f14 b1\">&lt;script&gt;&amp;&lt;/pre&gt;&quot;&#39;</span>"
                "<span class=\"f7 b0\"> plain</span><span class=\"f12 b0 k\">!</span>\n</pre>"),
      std::string::npos)
      << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("prefers-reduced-motion"), std::string::npos);
  // The same cells again: with iCE the top bit of 0x8C moves from class k into the background
  // number, so b0 becomes b8.
  const std::string ice = msgrender::HtmlPage(msgrender::ScreenRows(s, 1), true, "t");
  EXPECT_NE(ice.find("<span class=\"f12 b8\">!</span>"), std::string::npos);
  // Some of these, such as #AA5500, are used by no cell above, so the page must carry them
  // whatever the screen shows.
  for (const char* colour : {"#000000", "#0000AA", "#AA5500", "#555555", "#FFFF55", "#FFFFFF"}) {
    EXPECT_NE(page.find(colour), std::string::npos) << colour;
  }
}

TEST(HtmlFormat, PageFitsAPhoneAndSaysItsLanguage) {
  // The searches below cover the whole page, so the text is a plain x that can match none of them.
  Screen s = Canvas("x", 0x07);
  const std::string page = msgrender::HtmlPage(msgrender::ScreenRows(s, 1), false, "t");
  EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  // Self-contained: nothing fetched, nothing run.
  for (const char* outside : {"<script", "<link", "url(", "@import", "src="}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(HtmlFormat, TitleIsValidUtf8WithoutControls) {
  // Controls are removed, not replaced, and only the ESC byte of a sequence goes: [31m stays as
  // text. Bytes that are not valid UTF-8 are read one by one as CP437, so the cut-off E2 94
  // becomes two glyphs. The bell literal is split because the e after it would be read as another
  // hex digit.
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.msg", "plain name.msg"},
      {"bell\x07"
       "esc\x1b[31mred",
       "bellesc[31mred"},
      {"del\x7f tab\t nl\n", "del tab nl"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},                  // valid UTF-8 stays
      {"c1 \xc2\x9b csi", "c1  csi"},                  // U+009B is a control
      {"cp437 \x82t\xe9", "cp437 \xc3\xa9t\xce\x98"},  // stray 8-bit bytes as their glyphs
      {"cut \xe2\x94", "cut \xce\x93\xc3\xb6"},        // a sequence cut short
      {"overlong \xc0\xaf", "overlong \xe2\x94\x94\xc2\xbb"},
  };
  for (const auto& [title, want] : cases) EXPECT_EQ(msgrender::PageTitle(title), want) << title;
}

TEST(OutputNames, FormatFromTheExtension) {
  struct Case {
    const char* name;
    bool known;
    msgrender::Format format;
  };
  // Case does not matter, and a dot in a directory name does not count. Rows with an unknown
  // extension leave the format empty, as it is not compared.
  const Case cases[] = {
      {"a.ans", true, msgrender::Format::kAnsi},
      {"A.ANS", true, msgrender::Format::kAnsi},
      {"x/a.txt", true, msgrender::Format::kUtf8},
      {"a.html", true, msgrender::Format::kHtml},
      {"a.HTM", true, msgrender::Format::kHtml},
      {"a.png", true, msgrender::Format::kPng},
      {"a.msg", false, {}},
      {"dir.ans/a", false, {}},
      {"noext", false, {}},
  };
  for (const Case& c : cases) {
    msgrender::Format f = msgrender::Format::kUtf8;
    EXPECT_EQ(msgrender::FormatOfName(c.name, &f), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(f, c.format) << c.name;
    }
  }
}

}  // namespace
