// The tall canvas of a rendering without --rows, kept as a window of screen
// rows that scrolls. While a file is rendered nothing moves the cursor up
// (no page pause, no code goes up a row), so a row above the cursor is
// final until the next clear-screen: each is handed to the output's writer
// once, and the screen model stays small however long the file is.
#pragma once

#include "console/screen.h"
#include "msgrender/formats.h"

namespace msgrender {

// Rows of the window, enough that no single write of the display loop (a
// run of plain characters is at most a few KiB) scrolls a row away before
// it is handed on; should one do so all the same, lost() says so and the
// rendering is made again on a growing screen.
inline constexpr int kWindowRows = 1024;

class RowCapture {
 public:
  explicit RowCapture(Writer& writer) : writer_(writer) {}

  // Called after every output to the window: restarts the writer after a
  // clear-screen, hands it the rows the cursor has left.
  void AfterOutput(console::Screen& window);
  bool lost() const { return lost_; }
  // Hands the writer the window's rows that are left, up to the last one
  // written.
  void Finish(const console::Screen& window);

 private:
  Writer& writer_;
  long long handed_ = 0;  // rows given to the writer since the last clear
  long long base_ = 0;    // rows scrolled out of the window since the last clear
  int seen_scrolls_ = 0;  // the window's scroll count already accounted for
  bool lost_ = false;
};

}  // namespace msgrender
