// VOTEBUL over any voting.dat: every slot in use among the first 20 records
// gets exactly its bulletin, other slots none; a partial record fails with
// 100 before any bulletin; voting.dat is never changed.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "files/record.h"
#include "fuzz/support/inprocess.h"
#include "votebulletins/votebulletins.h"

namespace {

using namespace votebulletins;

std::string Name(int slot) {
  return "Vote" + std::string(1, static_cast<char>('A' + slot - 1)) + ".msg";
}

// As many characters as the length byte says, running on past the field
// but never past the record.
std::string_view Text(const std::uint8_t* rec, std::size_t offset) {
  std::size_t len = std::min<std::size_t>(rec[offset], kVoteRecSize - offset - 1);
  return {reinterpret_cast<const char*>(rec + offset + 1), len};
}

// Reads a bulletin piece by piece against what it must say, with no copy
// made. Plain pointers and a byte loop: this code is built without address
// checks, so the library's checked string members could not be inlined
// here, and a string compare would report each comparison to the fuzzer.
class Expect {
 public:
  explicit Expect(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
  Expect& operator<<(std::string_view piece) { return Take(piece.data(), piece.size()); }
  template <std::size_t N>
  Expect& operator<<(const char (&literal)[N]) {
    return Take(literal, N - 1);
  }
  Expect& operator<<(unsigned n) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return Take(digits, static_cast<std::size_t>(end - digits));
  }
  bool Whole() const { return ok_ && at_ == end_; }

 private:
  Expect& Take(const char* piece, std::size_t n) {
    if (!ok_ || static_cast<std::size_t>(end_ - at_) < n) {
      ok_ = false;
      return *this;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {  // a word at a time, then the rest
      std::uint64_t x, y;
      std::memcpy(&x, at_ + i, 8);
      std::memcpy(&y, piece + i, 8);
      ok_ = ok_ && x == y;
    }
    for (; i < n; ++i) ok_ = ok_ && at_[i] == piece[i];
    at_ += n;
    return *this;
  }

  const char* at_;
  const char* end_;
  bool ok_ = true;
};

// Whether `bulletin` is exactly the slot's bulletin, built here from the
// record layout alone.
bool IsBulletinOf(std::string_view bulletin, const std::uint8_t* rec) {
  Expect e(bulletin);
  e << "`0A      Bulltin of Voting results\r\n\r\n";
  e << "`0Bfor " << Text(rec, kQuestionOffset) << "\r\n";
  e << "`0Ethere were " << unsigned{files::LoadU16(rec + kVotersOffset)}
    << " users who voted on this question.\r\n";
  const int answers = std::min<int>(rec[kAnswerCountOffset], kMaxAnswers);
  for (int j = 1; j <= answers; ++j) {
    const std::size_t slot = kAnswersOffset + static_cast<std::size_t>(j) * kAnswerSlotSize;
    e << "`0F Answer:" << Text(rec, slot) << "\r\n";
    e << "`0F  Votes:" << unsigned{files::LoadU16(rec + slot + kAnswerVotesOffset)} << "\r\n";
  }
  return e.Whole();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::EnterWorkDir("votebul", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile("voting.dat", data, size);
  VoteBulletinsState state;
  const int code = fuzzsupport::RunProgram("", [&state] { Run(state); });

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(fuzzsupport::ViewFile("voting.dat") == input, "voting.dat was changed");
  const bool whole = size % kVoteRecSize == 0;
  FUZZ_CHECK(code == (whole ? 0 : 100), "exit code %d for a file of %zu bytes", code, size);
  for (int slot = 1; slot <= kSlots; ++slot) {
    const std::size_t at = static_cast<std::size_t>(slot - 1) * kVoteRecSize;
    const bool in_use = whole && at < size && data[at + kInUseOffset] != 0;
    const std::string_view bulletin = fuzzsupport::ViewFile(Name(slot).c_str());
    if (in_use) {
      FUZZ_CHECK(IsBulletinOf(bulletin, data + at), "%s differs from its record",
                 Name(slot).c_str());
    } else {
      FUZZ_CHECK(bulletin == "<missing>", "%s written for a slot not in use", Name(slot).c_str());
    }
  }
  return 0;
}
