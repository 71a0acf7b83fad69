// Seeds for fuzz_callbul: the sample Laston.dat, its first record alone and
// cut short, and records whose fields sit at their limits: lengths past the
// capacity, extreme numbers and time stamps, texts holding colour codes,
// control bytes and terminal sequences.
#include <climits>
#include <cstdint>
#include <string>

#include "files/record.h"
#include "fuzz/support/seeds.h"
#include "lastcaller/lastcaller.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  using namespace lastcaller;
  const std::string laston = Sample(samples, "Laston.dat");
  Add(laston);
  Add(laston.substr(0, kLastOnRecSize));
  Add(laston.substr(0, kLastOnRecSize - 1));
  Add("");

  const std::string texts[] = {
      "`0F`1C``0",
      "\x1b[2J\x1b]0;title\x07",
      std::string("\r\n\x1a\x00\x7f", 5),
      std::string(36, '\xdb'),
  };
  const std::int32_t numbers[] = {0, -1, INT_MAX, INT_MIN};
  const std::int32_t times[] = {0, -1, 836490600, INT_MAX, INT_MIN, 951782400 /* 2000-02-29 */};
  for (std::size_t i = 0; i < 4; ++i) {
    LastOnRec rec{};
    files::StoreI32(rec.data() + kCallerNumberOffset, numbers[i]);
    files::StoreText(rec, kRealNameOffset, kRealNameWidth - 1, texts[i]);
    files::StoreText(rec, kUserNameOffset, kUserNameWidth - 1, texts[(i + 1) % 4]);
    files::StoreText(rec, kLocationOffset, kLocationWidth - 1, texts[(i + 2) % 4]);
    files::StoreI32(rec.data() + kCallTimeOffset, times[i]);
    Add(std::string(rec.begin(), rec.end()));
  }
  for (std::int32_t t : times) {
    LastOnRec rec{};
    rec.fill(0xFF);  // every length byte past its field's capacity
    files::StoreI32(rec.data() + kCallTimeOffset, t);
    Add(std::string(rec.begin(), rec.end()));
  }
}

}  // namespace fuzzseeds
