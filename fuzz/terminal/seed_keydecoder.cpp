// Seeds for fuzz_keydecoder: the key sequences of xterm, VTE, rxvt, tmux,
// screen and the Linux console, modified forms, cursor reports, pastes with
// UTF-8, sequences split across reads and a lone Esc that times out.
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "fuzz/terminal/keyinput.h"

namespace fuzzseeds {

void MakeSeeds(const Samples&) {
  using keyinput::Read;
  const std::vector<std::string> keys = {
      "\x1b[A",
      "\x1bOB",
      "\x1b[1;5C",
      "\x1b[1;3D",
      "\x1b[H",
      "\x1b[F",
      "\x1b[1~",
      "\x1b[4~",
      "\x1b[7~",
      "\x1b[8~",
      "\x1b[2~",
      "\x1b[3;2~",
      "\x1b[5~",
      "\x1b[6^",
      "\x1b[5$",
      "\x1b[3@",
      "\x1bOP",
      "\x1b[1;2Q",
      "\x1b[11~",
      "\x1b[[A",
      "\x1b[[E",
      "\x1b[15;5~",
      "\x1b[24~",
      "\x1bOM",
      "\x1bO5A",
      "\x1b[a",
      "\x1bOd",
      "\x1b[12;40R",
      "\x1b[200~paste\x1b[201~",
      "\x1b[<0;10;5M",
      "\x1b[M !!",
      "\x1b]11;rgb:0/0/0\x07",
      "\x1bP1$r0m\x1b\\",
      "\x1b[?1;2c",
      "\xc3\xa9\xe2\x96\x88\xf0\x9f\x98\x80",
      "\x7f\x08\r\n\t",
      std::string("\x00\x1b\x00", 3),
      "\x1b[99999999999999999999~",
      "\x1b[;;;;;;;;;;;;;;;;;;;;;;A",
  };
  std::string all;
  for (const std::string& k : keys) {
    Add(Read(k, 1));
    all += Read(k, 3);
    // The same sequence cut in two reads, then with the timeout between them.
    Add(Read(k.substr(0, 2), 1) + Read(k.substr(2), 1));
    Add(Read(k.substr(0, 2), 1, keyinput::kIdleAfter) + Read(k.substr(2), 60));
  }
  Add(all);
  Add(Read("\x1b", 0) + Read("", 60, keyinput::kIdleAfter) + Read("x", 1));
  Add(Read("\x1b[", 0, keyinput::kIdleAfter) + Read("", 63, keyinput::kIdleAfter));
  Add(Read("\x1b[24;80R\x1b[A", 2, keyinput::kAskReport));
  Add(Read("Hello, sysop! 0123456789 ~`|{}", 5));
}

}  // namespace fuzzseeds
