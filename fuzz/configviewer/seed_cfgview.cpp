// Seeds for fuzz_cfgview: the sample Config.tg, cut short by one byte, with
// a tail, and records whose length bytes sit past their fields' capacity or
// at zero, with texts holding control bytes and terminal sequences.
#include <string>

#include "configviewer/configviewer.h"
#include "fuzz/support/seeds.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  using namespace configviewer;
  const std::string config = Sample(samples, "Config.tg");
  Add(config);
  Add(config.substr(0, kConfigRecSize - 1));
  Add(config + std::string(100, '\x1a'));
  Add("");
  Add(std::string(kConfigRecSize, '\xff'));  // every length byte 255
  Add(std::string(kConfigRecSize, '\0'));
  std::string odd = config;
  const std::string texts[] = {"\x1b[2J\x1b]0;t\x07", "\r\n\b\b\t\x1a", std::string(80, '\xdb')};
  for (std::size_t i = 0; i < kPathOffsets.size(); ++i) {
    const std::string& t = texts[i % 3];
    odd[kPathOffsets[i]] = static_cast<char>(t.size());
    odd.replace(kPathOffsets[i] + 1, t.size(), t);
  }
  odd[kBbsNameOffset] = static_cast<char>(200);
  odd[kSysopNameOffset] = static_cast<char>(255);
  Add(odd);
}

}  // namespace fuzzseeds
