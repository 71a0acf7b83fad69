// The tall canvas of a rendering without --rows: rows that grow downward
// from a screen of 25, as many as the text reaches. A rendering never moves
// the cursor up (paging is off, and no code goes up a row) except by a
// clear-screen, which starts the canvas afresh; so a row more than a
// screen above the cursor is final. Such rows are handed to the output's
// writer and dropped from the model, which therefore stays a few screens
// tall however long the file is. The canvas counts the rows it has handed
// on itself.
#pragma once

#include "console/screen.h"
#include "msgrender/formats.h"

namespace msgrender {

class Canvas {
 public:
  Canvas(Writer& writer, bool ice) : writer_(writer), ice_(ice) {}

  // Rows kept above the cursor's: a screen's worth, the most any cursor
  // code could reach back.
  static constexpr int kKept = console::kRows;
  // Rows gathered above those before they are handed on together, so the
  // model moves its cells up once per so many rows rather than once a row.
  static constexpr int kBatch = 64;

  // Called after every output to the model (a growing console::Screen):
  // after a clear-screen the writer starts again; rows a screen above the
  // cursor are handed on and dropped. Most outputs need neither, which is
  // seen inline.
  void AfterOutput(console::Screen& model) {
    if (model.row() > 1 && model.row() - 1 - kKept < kBatch) return;
    Settle(model);
  }
  // Hands on the rest: every row up to the last one written or coloured (a
  // row a clear or the text's growth filled with blanks that show).
  void Finish(const console::Screen& model);

 private:
  void Settle(console::Screen& model);
  // Whether the model's row `row`, which nothing was written on, shows
  // nothing: blanks that are bare in its fill attribute.
  bool BareFill(const console::Screen& model, int row) const;
  // Rows 1 to `count` of the model to the writer, after the blank rows held
  // back before them.
  void Hand(const console::Screen& model, int count);

  Writer& writer_;
  bool ice_;
  long long handed_ = 0;  // rows given to the writer since the last clear
  long long held_ = 0;    // bare rows dropped but not yet given: only a
                          // later row that shows makes them part of the
                          // rendering
};

}  // namespace msgrender
