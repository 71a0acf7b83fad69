// Seeds for fuzz_userview: the sample users.dat, with a partial record after
// it, one and two records, an empty file, a lone partial record, and names
// whose length bytes run past their fields.
#include <string>

#include "fuzz/support/seeds.h"
#include "userbrowser/userrec.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  using userbrowser::kUserRecSize;
  const std::string sample = Sample(samples, "users.dat");
  Add(sample);
  Add(sample + sample.substr(0, 100));
  Add(sample.substr(0, kUserRecSize));
  Add(sample.substr(0, 2 * kUserRecSize));
  Add(sample.substr(0, kUserRecSize - 1));
  Add("");
  std::string wide = sample.substr(0, 2 * kUserRecSize);
  wide[userbrowser::kUserNameOffset] = static_cast<char>(255);
  wide[userbrowser::kRealNameOffset] = static_cast<char>(255);
  wide[kUserRecSize + userbrowser::kUserNameOffset] = static_cast<char>(37);
  Add(wide);
  Add(std::string(3 * kUserRecSize, 'M'));
}

}  // namespace fuzzseeds
