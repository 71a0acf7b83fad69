// Seeds for fuzz_msgshowcfg: the sample msgshow.cfg and files built around
// each line rule: separators, empty and short lines, long values, lone line
// feeds and carriage returns, 26 in every position, keys that are no entry.
#include <string>

#include "fuzz/support/seeds.h"
#include "viewer/macrotable.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  Add(Sample(samples, "msgshow.cfg"));
  std::string every;
  for (const auto& entry : viewer::kMacroDefaults) every += std::string(entry.key) + "=v\r\n";
  Add(every);
  Add("CA=1\r\nCA 2\r\nCAx3\r\nCA\r\nCB=2\r\n\r\nCC=3\r\n;\r\nCD=4\r\nC\r\nCE=5");
  Add("CA=" + std::string(300, 'x') + "\r\nCB=" + std::string(255, 'y') +
      "\r\nCC=" + std::string(254, 'z') + "\x1A");
  Add("CA=1\nCB=2\nCC=3\n" + std::string(300, '\n'));
  Add("CA=1\r\r\nCB=2\r\n\nCC=3\n\rCD=4\r\n");
  Add("\x1A"
      "CA=1\r\n");
  Add("C\x1A=1\r\nCA\x1A"
      "2\r\nCB=3\x1A"
      "4\r\n\x1A"
      "CC=5");
  Add("ca=1\r\n CA=2\r\nDA=3\r\nSD=4\r\nEC=5\r\nXY=6\r\n\xff\xfe=7\r\n");
  Add("");
}

}  // namespace fuzzseeds
