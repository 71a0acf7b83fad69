// The renderer's row marks: the vector version it runs against the plain one,
// cell by cell, over the screens of the renderer's fuzz seeds and over random
// rows. Any difference names the row and the cells that differ.
#include "console/row_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/screen.h"
#include "fuzz/terminal/screenops.h"
#include "tests/support/seeds.h"

namespace {

using console::Cell;
using console::ColumnSet;
using console::kColumns;
using console::RowMarks;

struct Row {
  std::array<Cell, kColumns> now, shown;
  std::array<bool, kColumns> written, known;
};

// The columns of `a` and `b` that differ in set membership, as text.
std::string Differences(const ColumnSet& a, const ColumnSet& b) {
  std::string out;
  for (int i = 0; i < kColumns; ++i)
    if (a.Has(i) != b.Has(i)) out += " " + std::to_string(i + 1);
  return out.empty() ? "" : "columns" + out;
}

void ExpectSameMarks(const Row& r, const std::string& where) {
  const RowMarks plain =
      console::MarkRowPlain(r.now.data(), r.shown.data(), r.written.data(), r.known.data());
  const RowMarks fast =
      console::MarkRow(r.now.data(), r.shown.data(), r.written.data(), r.known.data());
  EXPECT_EQ(Differences(plain.send, fast.send), "") << where << ": send";
  EXPECT_EQ(Differences(plain.erasable, fast.erasable), "") << where << ": erasable";
  EXPECT_EQ(Differences(plain.blanks_continue, fast.blanks_continue), "")
      << where << ": blanks continue";
  EXPECT_EQ(Differences(plain.glyphs_continue, fast.glyphs_continue), "")
      << where << ": glyphs continue";
}

// Plays a renderer seed's operations on an 80x25 model; at every frame,
// every row is marked against the rows of the frame before, with all, none
// and a random part of the cells written and known.
void CheckSeed(const std::string& seed, std::size_t number, std::mt19937& random) {
  using namespace screenops;
  if (seed.size() < 3) return;
  console::Screen screen;
  std::vector<std::array<Cell, kColumns>> before(console::kRows);
  std::size_t frame = 0;
  const auto check_frame = [&] {
    ++frame;
    for (int r = 1; r <= console::kRows; ++r) {
      Row row;
      std::copy_n(screen.row_cells(r), kColumns, row.now.begin());
      row.shown = before[static_cast<std::size_t>(r - 1)];
      for (int pattern = 0; pattern < 3; ++pattern) {
        for (int i = 0; i < kColumns; ++i) {
          row.written[static_cast<std::size_t>(i)] = pattern == 0 || (pattern == 2 && random() & 1);
          row.known[static_cast<std::size_t>(i)] = pattern == 0 || (pattern == 2 && random() & 1);
        }
        ExpectSameMarks(row, "seed " + std::to_string(number) + ", frame " + std::to_string(frame) +
                                 ", row " + std::to_string(r) + ", pattern " +
                                 std::to_string(pattern));
      }
      before[static_cast<std::size_t>(r - 1)] = row.now;
    }
  };
  const auto* p = reinterpret_cast<const std::uint8_t*>(seed.data());
  std::size_t i = 3;
  const auto arg = [&]() -> std::uint8_t { return i < seed.size() ? p[i++] : 0; };
  while (i < seed.size()) {
    const std::uint8_t b = p[i++];
    switch (OpOf(b)) {
      case kText: {
        const std::size_t n = std::min<std::size_t>(arg(), seed.size() - i);
        screen.Write(p + i, n);
        i += n;
        break;
      }
      case kAttr:
        screen.set_attr(arg());
        break;
      case kMove: {
        const int column = arg() % kColumns + 1;
        screen.MoveTo(column, arg() % console::kRows + 1);
        break;
      }
      case kForeground:
        screen.SetForeground(arg());
        break;
      case kBackground:
        screen.SetBackground(arg());
        break;
      case kClear:
        screen.Clear();
        break;
      case kClearRow:
        screen.ClearToEndOfRow();
        break;
      case kInvalidate:
        break;
      case kFrame:
        check_frame();
        break;
    }
  }
  check_frame();
}

TEST(RowMarks, VectorAndPlainAgreeOverTheRendererFuzzSeeds) {
  const auto& seeds = testsupport::FuzzSeeds();
  ASSERT_GT(seeds.size(), 10u);
  std::mt19937 random(1);
  for (std::size_t n = 0; n < seeds.size(); ++n) CheckSeed(seeds[n], n, random);
}

// Cells drawn from a few glyphs and attributes, so blanks, equal neighbours
// and cells equal to what is shown all come up often.
TEST(RowMarks, VectorAndPlainAgreeOverRandomRows) {
  std::mt19937 random(2);
  constexpr std::uint8_t kGlyphs[] = {' ', 0x00, 0xFF, 'a', 0xDB, 0x20};
  constexpr std::uint8_t kAttrs[] = {0x07, 0x00, 0x1F, 0x87};
  const auto cell = [&] {
    return Cell{kGlyphs[random() % std::size(kGlyphs)], kAttrs[random() % std::size(kAttrs)]};
  };
  for (int n = 0; n < 20000; ++n) {
    Row row;
    for (int i = 0; i < kColumns; ++i) {
      const auto k = static_cast<std::size_t>(i);
      row.now[k] = cell();
      row.shown[k] = random() % 2 ? row.now[k] : cell();
      row.written[k] = random() % 4 != 0;
      row.known[k] = random() % 4 != 0;
    }
    ExpectSameMarks(row, "random row " + std::to_string(n));
    if (HasFailure()) return;
  }
}

}  // namespace
