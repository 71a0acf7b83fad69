// Seeds for fuzz_renderer: the sample board's display files and hostile
// texts (OSC 0, 2, 8 and 52, DCS, 8-bit CSI, terminal queries, C0 and C1
// controls) written to the screen at several geometries, with frames
// between them.
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "fuzz/terminal/screenops.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  using namespace screenops;
  const std::vector<std::string> hostile = {
      "\x1b]0;owned\x07",
      "\x1b]2;title\x1b\\",
      "\x1b]8;;http://example.com\x1b\\link\x1b]8;;\x1b\\",
      "\x1b]52;c;cm0gLXJmIH4K\x07",
      "\x1bP$q\"p\x1b\\",
      "\x1bP+q544e\x1b\\",
      "\x9b"
      "2J\x9b"
      "31m\x9d"
      "0;x\x9c",
      "\x1b[6n\x1b[c\x1b[>c\x1b[5n\x1b[18t\x1b[21t",
      "\x1b]10;?\x07\x1b]11;?\x07",
      "\x1b[?1049h\x1b[?25l\x1b[2J\x1b[H",
      "\x1b"
      "c\x1b(0lqk\x1b(B",
      std::string("\x00\x01\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x1a\x1b\x7f\x80\x85\x8d\x8e\x8f\x90"
                  "\x9b\x9c\x9d\x9e\x9f\xff",
                  26),
  };
  const std::string geometries[] = {
      Header(80, 25, kClearFirst), Header(80, 24, kClearFirst | kIce, 12),
      Header(40, 10, kClearFirst), Header(120, 40, 0, 30), Header(1, 1, kClearFirst)};
  for (const std::string& g : geometries) {
    std::string all = g;
    for (const std::string& h : hostile) {
      Add(g + Text(h) + Op0(kFrame));
      all += Op1(kAttr, static_cast<std::uint8_t>(h.size() * 7)) + Text(h) + Op0(kFrame);
    }
    Add(all);
  }
  // Display files, with scrolling, colour changes, clears and repaints.
  for (const auto& [name, bytes] : samples) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".msg") continue;
    Add(Header(80, 25, kClearFirst) + Text(bytes) + Op0(kFrame));
    Add(Header(80, 24, kClearFirst) + Op1(kForeground, 30) + Text(bytes) + Op0(kFrame) +
        Op0(kInvalidate) + Op1(kBackground, 4) + Op0(kClearRow) + Op0(kFrame) + Op0(kClear) +
        Text(bytes));
  }
}

}  // namespace fuzzseeds
