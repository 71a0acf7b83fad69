// VOTEBUL's steps: load voting.dat, write each bulletin, the closing lines.
#include "votebulletins/votebulletins.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "files/file.h"
#include "files/record.h"
#include "files/textio.h"

namespace votebulletins {

namespace {

// Turns the fixed-size records of voting.dat into text files. Run loads the whole table before it
// writes the first bulletin, and the accessors then pick fields out of the raw bytes by offset.
// Answer 1, for example, starts at 166 + 1 x 63 = 229 and its votes at 229 + 61 = 290.
std::size_t AnswerSlot(int j) {
  return kAnswersOffset + static_cast<std::size_t>(j) * kAnswerSlotSize;
}

}  // namespace

bool InUse(const VoteRec& rec) { return rec[kInUseOffset] != 0; }
std::string_view Question(const VoteRec& rec) { return files::LoadText(rec, kQuestionOffset); }
std::uint16_t Voters(const VoteRec& rec) { return files::LoadU16(rec.data() + kVotersOffset); }
int AnswerCount(const VoteRec& rec) { return rec[kAnswerCountOffset]; }
std::string_view AnswerText(const VoteRec& rec, int j) {
  return files::LoadText(rec, AnswerSlot(j));
}
std::uint16_t AnswerVotes(const VoteRec& rec, int j) {
  return files::LoadU16(rec.data() + AnswerSlot(j) + kAnswerVotesOffset);
}

std::string BulletinFileName(int slot) {
  return "Vote" + std::string(1, static_cast<char>('A' + slot - 1)) + ".msg";
}

void LoadVotes(VoteBulletinsState& s) {
  console::ClearScreen();
  files::File file;
  console::Check(file.OpenReadWrite(kVotingFile), "open", kVotingFile);
  std::int64_t size = 0;
  console::Check(file.Size(&size), "size", kVotingFile);
  VoteRec record{};
  std::int64_t position = 0;
  int k = 0;
  // The size taken before the loop decides the number of reads: 3000 bytes give three, at 0, 1174
  // and 2348, and the last finds only 652 bytes. An empty file gives none and leaves the table
  // zeroed.
  while (position < size) {
    ++k;
    console::Check(file.Read(record.data(), record.size()), "read", kVotingFile);
    position += static_cast<std::int64_t>(kVoteRecSize);
    if (k <= kSlots) s.VoteTable[static_cast<std::size_t>(k - 1)] = record;
  }
  console::Check(file.Close(), "close", kVotingFile);
}

void WriteBulletin(const VoteBulletinsState& s, int slot) {
  const VoteRec& rec = s.VoteTable[static_cast<std::size_t>(slot - 1)];
  const std::string name = BulletinFileName(slot);
  files::TextWriter out;
  console::Check(out.Create(name), "create", name);
  // A line goes to the writer's buffer in its pieces, as they stand.
  const auto line = [&](std::string_view head, std::string_view tail = {},
                        std::string_view end = {}) {
    // The first error skips the remaining pieces, so the one check below reports it. An empty end
    // still finishes the line.
    int e = out.Write(head);
    if (!e) e = out.Write(tail);
    if (!e) e = out.WriteLine(end);
    console::Check(e, "write", name);
  };
  char digits[8];
  // The view points into the shared digits buffer, so the next call overwrites it: use one number
  // per line. The largest value, 65535, needs five of the eight characters.
  const auto number = [&digits](std::uint16_t n) {
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
  };
  line("`0A      Bulltin of Voting results");
  line("");
  line("`0Bfor ", Question(rec));
  line("`0Ethere were ", number(Voters(rec)), " users who voted on this question.");
  // A record holds 15 answers; a larger count shows those 15.
  const int answers = std::min(AnswerCount(rec), kMaxAnswers);
  // Starts at 1 because answer slot 0 is not used. Slot 15 starts at 166 + 15 x 63 = 1111 and ends
  // at 1174, exactly the record's end.
  for (int j = 1; j <= answers; ++j) {
    line("`0F Answer:", AnswerText(rec, j));
    line("`0F  Votes:", number(AnswerVotes(rec, j)));
  }
  // Flushed separately so that a failure to write out buffered text is reported as a write, not as
  // a close.
  console::Check(out.Flush(), "write", name);
  console::Check(out.Close(), "close", name);
}

void Run(VoteBulletinsState& s) {
  LoadVotes(s);
  for (int slot = 1; slot <= kSlots; ++slot) {
    if (InUse(s.VoteTable[static_cast<std::size_t>(slot - 1)])) WriteBulletin(s, slot);
  }
  console::SetForeground(console::kYellow);
  console::WriteLine("Bulletins were generated.  Look for Vote?.msg");
  console::WriteLine("Where ? is a letter from A-T.");
}

}  // namespace votebulletins
