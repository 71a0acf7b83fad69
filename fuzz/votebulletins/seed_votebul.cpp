// Seeds for fuzz_votebul: the sample voting.dat, one and twenty-one records,
// a partial record, and questions at their limits: answer counts above 15,
// lengths past their capacity, largest counts, texts holding colour codes and
// terminal sequences.
#include <cstdint>
#include <string>

#include "files/record.h"
#include "fuzz/support/seeds.h"
#include "votebulletins/votebulletins.h"

namespace fuzzseeds {

void MakeSeeds(const Samples& samples) {
  using namespace votebulletins;
  const std::string voting = Sample(samples, "voting.dat");
  Add(voting);
  Add(voting.substr(0, kVoteRecSize));
  Add(voting.substr(0, kVoteRecSize + 100));
  Add("");

  VoteRec full{};
  full.fill(0xFF);  // in use, 255 answers, every length past its capacity
  Add(std::string(full.begin(), full.end()));

  VoteRec hostile{};
  hostile[kInUseOffset] = 1;
  files::StoreText(hostile, kQuestionOffset, kQuestionWidth - 1,
                   "`0C\x1b]52;c;aGk=\x07\x9b"
                   "6n\x1bP+q\x1b\\");
  files::StoreU16(hostile.data() + kVotersOffset, 65535);
  hostile[kAnswerCountOffset] = 16;
  for (int j = 1; j <= kMaxAnswers; ++j) {
    const std::size_t slot = kAnswersOffset + static_cast<std::size_t>(j) * kAnswerSlotSize;
    files::StoreText(hostile, slot, kAnswerTextWidth - 1,
                     std::string(static_cast<std::size_t>(j * 4), '`'));
    files::StoreU16(hostile.data() + slot + kAnswerVotesOffset,
                    static_cast<std::uint16_t>(j * 4000));
  }
  Add(std::string(hostile.begin(), hostile.end()));

  std::string many;
  for (int k = 0; k < kSlots + 1; ++k) many += std::string(hostile.begin(), hostile.end());
  Add(many);
}

}  // namespace fuzzseeds
