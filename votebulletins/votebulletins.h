// VOTEBUL: one results bulletin per voting question. Reads voting.dat into
// the 20-slot VoteTable and writes VoteA.msg to VoteT.msg for the slots in use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace votebulletins {

// VoteRec, 1174 bytes, little-endian; texts are a length byte and their
// capacity of characters (a length byte above the capacity runs on into the
// bytes that follow, never past the record).
//    0    1  in use (0 = the slot holds no question)
//    1  162  question, up to 161 characters
//  163    2  number of users who voted (unsigned 16-bit)
//  165    1  number of answers, 0-15
//  166  16 x 63  answer slots 0-15: text of up to 60 characters (61 bytes),
//                then its number of votes (unsigned 16-bit); slot 0 is not used
inline constexpr std::size_t kVoteRecSize = 1174;
inline constexpr std::size_t kInUseOffset = 0;
inline constexpr std::size_t kInUseWidth = 1;
inline constexpr std::size_t kQuestionOffset = 1;
inline constexpr std::size_t kQuestionWidth = 162;
inline constexpr std::size_t kVotersOffset = 163;
inline constexpr std::size_t kVotersWidth = 2;
inline constexpr std::size_t kAnswerCountOffset = 165;
inline constexpr std::size_t kAnswerCountWidth = 1;
inline constexpr std::size_t kAnswersOffset = 166;  // answer slot 0
inline constexpr std::size_t kAnswerSlotSize = 63;
inline constexpr std::size_t kAnswerTextWidth = 61;
inline constexpr std::size_t kAnswerVotesOffset = 61;  // within an answer slot
inline constexpr std::size_t kAnswerVotesWidth = 2;
inline constexpr int kMaxAnswers = 15;
// Each field starts where the one before it ends, and the answer slots end
// at the record's end.
static_assert(kInUseOffset == 0);
static_assert(kInUseOffset + kInUseWidth == kQuestionOffset);
static_assert(kQuestionOffset + kQuestionWidth == kVotersOffset);
static_assert(kVotersOffset + kVotersWidth == kAnswerCountOffset);
static_assert(kAnswerCountOffset + kAnswerCountWidth == kAnswersOffset);
static_assert(kAnswerTextWidth == kAnswerVotesOffset);
static_assert(kAnswerVotesOffset + kAnswerVotesWidth == kAnswerSlotSize);
static_assert(kAnswersOffset + (kMaxAnswers + 1) * kAnswerSlotSize == kVoteRecSize);

using VoteRec = std::array<std::uint8_t, kVoteRecSize>;

inline constexpr int kSlots = 20;
inline constexpr std::string_view kVotingFile = "voting.dat";

// VOTEBUL's state for the one run, which each step receives.
struct VoteBulletinsState {
  // Slots 1-20 at indices 0-19, all zero until LoadVotes fills them.
  std::array<VoteRec, kSlots> VoteTable{};
};

// The record's fields. A text has as many characters as its length byte
// says, the later ones from the bytes after its field, cut at the record's
// end.
bool InUse(const VoteRec& rec);
std::string_view Question(const VoteRec& rec);
std::uint16_t Voters(const VoteRec& rec);
int AnswerCount(const VoteRec& rec);                     // as stored, 0-255
std::string_view AnswerText(const VoteRec& rec, int j);  // j = 1-15
std::uint16_t AnswerVotes(const VoteRec& rec, int j);

// "VoteA.msg" for slot 1 to "VoteT.msg" for slot 20.
std::string BulletinFileName(int slot);

// Clears the screen and reads voting.dat into VoteTable. Records after the
// 20th are read (a partial one still fails) but not kept.
void LoadVotes(VoteBulletinsState& s);
// Writes the bulletin of one slot in use.
void WriteBulletin(const VoteBulletinsState& s, int slot);
// The whole run: load, one bulletin per slot in use, the closing lines.
void Run(VoteBulletinsState& s);

}  // namespace votebulletins
