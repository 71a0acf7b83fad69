// Seeds for fuzz_msgimport: the sample board's display files rendered as
// ANSI art, and art built here around every sequence, code and edge, each
// as every kind of input.
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  std::vector<std::string> files;
  for (const auto& [name, bytes] : samples) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".msg") files.push_back(bytes);
  }
  files.push_back(
      "\x1b[0;1;34;44mbox\xC9\xCD\xBB\r\n\x1b[5;7mrev\x1b[27;25;22mx\x1b[91;104my\x1b[m");
  files.push_back(
      "AB\x1b[2BC\x1b[1AD\x1b[3CE\x1b[9DF\x1b[2;3HG\x1b[fH\x1b[;2HI\x1b[0;0HJ\x1b[s\x1b[u");
  files.push_back("\x1b[2JA\x1b[KB\x1b[JC\x1b[?7hD\x1b[=5hE\x1b[1;2;3xF\x1b[12345678901234mG\x1b");
  files.push_back("\x1b[1;250;80;80tA\x1b[0;1;2;3tB\x1b[38;2;1;2;3mC\x1b[48;5;200mD\x1b[38;5;9mE");
  files.push_back(std::string(79, '-') + "|\r\n" + std::string(80, '=') + "\n\tx\x1b[99C|`~");
  files.push_back("|12 `0A ~CA |31 ~~~ ``` ||| \x07\x08\x01\x1b[31m|\x1b[32m`\x1b[33m~\x1A after");
  files.push_back("@X1FA@X8cB@Xq|04A|17B|12C|24D|99");
  std::string sauce = "SAUCE00" + std::string(83, ' ');
  sauce += std::string(6, '\0') + "\x28" + std::string(8, '\0') + "\x01" + std::string(22, '\0');
  sauce[90] = 1;
  sauce[91] = 1;
  files.push_back("\x1b[5;44m" + std::string(50, '#') + "\x1A" + sauce);
  for (const std::string& f : files) {
    for (char options = 0; options < 16; options += 5) Add(std::string(1, options) + f);
  }
}

}  // namespace fuzzseeds
