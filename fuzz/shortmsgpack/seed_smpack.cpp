// Seeds for fuzz_smpack: the sample shortmsg.dat, with a partial entry after
// it, empty, one entry, every entry deleted, and recipients non-zero in one
// byte only.
#include <cstdint>
#include <string>

#include "files/record.h"
#include "fuzz/support/seeds.h"
#include "shortmsgpack/shortmsgpack.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  using shortmsgpack::kShortMsgRecSize;
  const std::string sample = Sample(samples, "shortmsg.dat");
  Add(sample);
  Add(sample + sample.substr(0, 100));
  Add(sample.substr(0, kShortMsgRecSize));
  Add(sample.substr(0, kShortMsgRecSize - 1));
  Add("");
  Add(std::string(3 * kShortMsgRecSize, '\0'));
  std::string bytes;
  for (std::uint32_t r : {0u, 1u, 0x100u, 0u, 0x10000u, 0x1000000u, 0u}) {
    shortmsgpack::ShortMsgRec rec{};
    rec.fill(0xA5);
    files::StoreU32(rec.data() + shortmsgpack::kRecipientOffset, r);
    bytes.append(rec.begin(), rec.end());
  }
  Add(bytes);
}

}  // namespace fuzzseeds
