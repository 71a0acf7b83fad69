// Sample voting.dat: a few questions in the first slots, one slot left empty.
#include <string>
#include <utility>
#include <vector>

#include "files/record.h"
#include "samples/board.h"
#include "votebulletins/votebulletins.h"

namespace {

using votebulletins::VoteRec;

// Answers are numbered from 1 in the record but from 0 in the vector. The count is stored in one
// byte, so more than 255 answers would not fit it.
VoteRec Question(std::string_view text, std::uint16_t voters,
                 const std::vector<std::pair<std::string_view, std::uint16_t>>& answers) {
  VoteRec rec{};
  rec[votebulletins::kInUseOffset] = 1;
  files::StoreText(rec, votebulletins::kQuestionOffset, votebulletins::kQuestionWidth - 1, text);
  files::StoreU16(rec.data() + votebulletins::kVotersOffset, voters);
  rec[votebulletins::kAnswerCountOffset] = static_cast<std::uint8_t>(answers.size());
  for (std::size_t j = 1; j <= answers.size(); ++j) {
    // Answer 1 starts one slot size past kAnswersOffset and answer 2 two sizes past it; answers[j
    // - 1] makes up for the shift.
    const std::size_t slot = votebulletins::kAnswersOffset + j * votebulletins::kAnswerSlotSize;
    files::StoreText(rec, slot, votebulletins::kAnswerTextWidth - 1, answers[j - 1].first);
    files::StoreU16(rec.data() + slot + votebulletins::kAnswerVotesOffset, answers[j - 1].second);
  }
  return rec;
}

void WriteVoting(const std::string& dir) {
  // All zeros, so its in-use byte is 0 where Question sets 1.
  const VoteRec empty{};
  // A question's slot is its place here: without the empty entry, the fourth would move to slot 3.
  // Voters are given by hand and match the votes: 6 + 9 + 17 + 9 = 41.
  const VoteRec slots[] = {
      Question("What modem speed do you call at?", 41,
               {{"2400", 6}, {"9600", 9}, {"14400", 17}, {"28800", 9}}),
      Question("Should the board open a second node?", 37, {{"Yes", 29}, {"No", 8}}),
      empty,  // slot 3: a deleted question, no bulletin
      Question("Favourite message base?", 22,
               {{"General chat", 10}, {"Programming", 7}, {"Games", 4}, {"Buy and sell", 1}}),
      Question("A question nobody has answered yet", 0, {}),
  };
  std::string bytes;
  for (const VoteRec& rec : slots) bytes.append(rec.begin(), rec.end());
  samples::WriteBytes(dir, "voting.dat", bytes);
}

}  // namespace

SAMPLE_WRITER("voting.dat", WriteVoting);
