// The line reader: a line typed at the keyboard, echoed and edited on the
// screen through the facade's own output and key calls.
#include "console/console.h"

namespace console {

std::string ReadLine() {
  constexpr std::size_t kMaxLength = 126;
  std::string line;
  auto erase_one = [&] {
    line.pop_back();
    if (CursorColumn() == 1) {
      // The character wrapped the cursor to this row; it sits in the last
      // column of the row above, where a backspace cannot reach.
      const int row = CursorRow() - 1;
      MoveTo(kColumns, row);
      Write(' ');
      MoveTo(kColumns, row);
    } else {
      Write("\b \b");
    }
  };
  for (;;) {
    std::uint8_t k = ReadKey();
    bool extended = false;
    if (k == 0) {
      k = ReadKey();
      extended = true;
    }
    if (!extended && k == 13) break;
    if (!extended && (k == 8 || k == 19)) {
      if (!line.empty()) erase_one();
    } else if (!extended && (k == 27 || k == 1)) {
      while (!line.empty()) erase_one();
    } else if (extended || (k >= 32 && k != 127)) {
      if (line.size() < kMaxLength) {
        line += static_cast<char>(k);
        Write(k);
      }
    }
  }
  WriteLine();
  return line;
}

}  // namespace console
