// The sample board's welcome screen: a lantern under a night sky, drawn
// with the box, shade and block glyphs of code page 437 in colour, and the
// board's name and place filled in by macro codes. It is drawn on a grid of
// glyphs and attributes here and written as a display file whose backquote
// codes change the colours wherever a cell's attribute differs from the one
// before, so the screen is exactly 24 counted lines and the first page
// pause falls right below it.
#include "samples/welcome.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace samples {
namespace {

// 79 columns: an 80th character would wrap the cursor to the next row
// before the line end, and every line would be followed by an empty one.
constexpr int kWidth = 79;
constexpr int kHeight = 24;

// Attributes: background in the high digit, foreground in the low one.
constexpr std::uint8_t kFrame = 0x1B;      // light cyan on blue
constexpr std::uint8_t kSky = 0x11;        // blue on blue
constexpr std::uint8_t kStar = 0x1F;       // white on blue
constexpr std::uint8_t kDimStar = 0x17;    // light grey on blue
constexpr std::uint8_t kMoon = 0x1E;       // yellow on blue
constexpr std::uint8_t kHill = 0x12;       // green on blue
constexpr std::uint8_t kGrass = 0x2A;      // light green on green
constexpr std::uint8_t kEarth = 0x26;      // brown on green
constexpr std::uint8_t kIron = 0x18;       // dark grey on blue
constexpr std::uint8_t kBrass = 0x16;      // brown on blue
constexpr std::uint8_t kGlass = 0x6E;      // yellow on brown
constexpr std::uint8_t kPanel = 0x1F;      // white on blue
constexpr std::uint8_t kPanelText = 0x1E;  // yellow on blue
constexpr std::uint8_t kPlain = 0x07;      // light grey on black
constexpr std::uint8_t kNote = 0x0B;       // light cyan on black

struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t attr = kPlain;
  // A macro code written in place of this cell and the `width` - 1 after
  // it, which its value fills on the screen.
  std::string code;
  int width = 0;
};

class Grid {
 public:
  // Writes the glyphs of `utf8` from column x of row y (both from 1).
  void Put(int x, int y, std::string_view utf8, std::uint8_t attr) {
    for (char b : console::Utf8ToCp437(utf8)) {
      if (x >= 1 && x <= kWidth) At(x, y) = Cell{static_cast<std::uint8_t>(b), attr, {}, 0};
      ++x;
    }
  }

  void Fill(int x1, int y1, int x2, int y2, std::string_view glyph, std::uint8_t attr) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) Put(x, y, glyph, attr);
  }

  // A frame of box glyphs; `style` lists corners and edges as
  // top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
  void Box(int x1, int y1, int x2, int y2, const std::array<std::string_view, 6>& style,
           std::uint8_t attr) {
    Fill(x1 + 1, y1, x2 - 1, y1, style[4], attr);
    Fill(x1 + 1, y2, x2 - 1, y2, style[4], attr);
    Fill(x1, y1 + 1, x1, y2 - 1, style[5], attr);
    Fill(x2, y1 + 1, x2, y2 - 1, style[5], attr);
    Put(x1, y1, style[0], attr);
    Put(x2, y1, style[1], attr);
    Put(x1, y2, style[2], attr);
    Put(x2, y2, style[3], attr);
  }

  // A macro code whose value takes `width` columns (a width modifier in the
  // code makes sure it does).
  void Code(int x, int y, std::string code, int width, std::uint8_t attr) {
    Cell& c = At(x, y);
    c.code = std::move(code);
    c.width = width;
    c.attr = attr;
  }

  // The display file: one line a row, colours as backquote codes.
  std::string Text() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    int attr = -1;
    for (int y = 1; y <= kHeight; ++y) {
      for (int x = 1; x <= kWidth;) {
        const Cell& c = cells_[Index(x, y)];
        if (c.attr != attr) {
          attr = c.attr;
          out += '`';
          out += kHex[attr >> 4];
          out += kHex[attr & 15];
        }
        if (c.width > 0) {
          out += c.code;
          x += c.width;
        } else {
          out += static_cast<char>(c.glyph);
          ++x;
        }
      }
      // Every row ends in the plain colours, so what follows starts from
      // them and a row's end is never a blank in the row's colour.
      if (attr != kPlain) out += "`07";
      attr = kPlain;
      out += "\r\n";
    }
    return out;
  }

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>((y - 1) * kWidth + (x - 1));
  }
  Cell& At(int x, int y) { return cells_[Index(x, y)]; }
  std::array<Cell, static_cast<std::size_t>(kWidth* kHeight)> cells_{};
};

constexpr std::array<std::string_view, 6> kDouble = {"╔", "╗", "╚", "╝", "═", "║"};
constexpr std::array<std::string_view, 6> kSingle = {"┌", "┐", "└", "┘", "─", "│"};

void Sky(Grid& g) {
  g.Fill(2, 2, kWidth - 1, 15, " ", kSky);
  // Stars at fixed places, so every board gets the same sky.
  constexpr std::array<std::array<int, 2>, 16> kStars = {{{4, 3},
                                                          {11, 2},
                                                          {19, 5},
                                                          {27, 3},
                                                          {33, 12},
                                                          {36, 2},
                                                          {44, 11},
                                                          {52, 13},
                                                          {58, 3},
                                                          {61, 12},
                                                          {66, 10},
                                                          {73, 13},
                                                          {76, 4},
                                                          {9, 11},
                                                          {22, 13},
                                                          {69, 2}}};
  for (std::size_t i = 0; i < kStars.size(); ++i)
    g.Put(kStars[i][0], kStars[i][1], i % 3 == 0 ? "*" : "·", i % 2 ? kDimStar : kStar);
  // The moon, half blocks at its top and bottom.
  g.Put(69, 4, "▄██▄", kMoon);
  g.Put(68, 5, "██████", kMoon);
  g.Put(69, 6, "▀██▀", kMoon);
}

// Hills against the sky: shade glyphs from light at the crest to dark at the
// foot, over a meadow of green.
void Land(Grid& g) {
  for (int x = 2; x <= kWidth - 1; ++x) {
    const double wave = std::sin(x / 9.0) + 0.6 * std::sin(x / 4.0 + 1.0);
    const int crest = 13 - static_cast<int>(std::lround(wave));
    for (int y = crest; y <= 15; ++y) {
      const int depth = y - crest;
      g.Put(x, y, depth == 0 ? "░" : depth == 1 ? "▒" : "▓", kHill);
    }
  }
  g.Fill(2, 16, kWidth - 1, 19, "░", kGrass);
  g.Fill(2, 19, kWidth - 1, 19, "▒", kEarth);
}

// A lantern on a post: iron and brass in block glyphs, a flame in its glass.
void Lantern(Grid& g) {
  constexpr int x = 9;
  g.Put(x + 3, 3, "▄█▄", kIron);
  g.Put(x + 1, 4, "▄█████▄", kIron);
  g.Put(x, 5, "▐▀▀▀▀▀▀▀▌", kBrass);
  for (int y = 6; y <= 9; ++y) {
    g.Put(x, y, "█", kBrass);
    g.Fill(x + 1, y, x + 7, y, "▒", kGlass);
    g.Put(x + 8, y, "█", kBrass);
  }
  g.Put(x + 3, 7, "▄█▄", kGlass);
  g.Put(x + 3, 8, "▐█▌", kGlass);
  g.Put(x, 10, "▐▄▄▄▄▄▄▄▌", kBrass);
  g.Put(x + 2, 11, "▀███▀", kIron);
  for (int y = 12; y <= 18; ++y) g.Put(x + 3, y, "▐█▌", y < 16 ? kIron : 0x28);
}

// The board's sign: its name and place from the macro table, padded to the
// sign's width so its right edge stays put for any value that fits.
void Sign(Grid& g) {
  constexpr int x1 = 26, x2 = 62, y1 = 4, y2 = 9;
  g.Fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, " ", kPanel);
  g.Box(x1, y1, x2, y2, kSingle, kPanel);
  g.Put(x1 + 3, y1, "┤ Welcome ├", kPanel);
  constexpr int inner = x2 - x1 - 5;
  g.Code(x1 + 3, y1 + 2, "~EL" + std::to_string(inner) + "~SA", inner, kPanelText);
  g.Code(x1 + 3, y1 + 3, "~EL" + std::to_string(inner) + "~SB", inner, kPanel);
}

}  // namespace

std::string WelcomeScreen() {
  Grid g;
  Sky(g);
  Land(g);
  Lantern(g);
  Sign(g);
  g.Box(1, 1, kWidth, 20, kDouble, kFrame);
  g.Put(3, 20, "╡ sysopkit sample board ╞", kFrame);
  g.Put(3, 22, "Drawn with the PC's glyphs:", kPlain);
  g.Put(31, 22, "╔═╗ ┌─┐", kNote);
  g.Put(39, 22, "░▒▓", 0x0E);
  g.Put(43, 22, "█▀▄▌▐", 0x0C);
  g.Put(49, 22, "in sixteen colours.", kPlain);
  g.Put(3, 23, "Next: every colour code, then the macro codes with this board's values.", kPlain);
  g.Put(3, 24, "A key at each pause goes on; a key while the text runs stops it.", kPlain);
  return g.Text();
}

}  // namespace samples
