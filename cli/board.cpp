// `sysopkit lastcaller`, `votes` and `messages`: Laston.dat, voting.dat and
// shortmsg.dat as CALLBUL, VOTEBUL and SMPACK read them.
#include <algorithm>
#include <array>
#include <cstring>

#include "cli/commands.h"
#include "cli/records.h"
#include "console/console.h"
#include "files/record.h"
#include "lastcaller/lastcaller.h"
#include "shortmsgpack/shortmsgpack.h"
#include "votebulletins/votebulletins.h"

namespace cli {
namespace {

// --- lastcaller ----------------------------------------------------------------

void ShowLastCaller(const lastcaller::LastOnRec& LastCaller, Format format) {
  // Taken once, so the ISO text and the raw number shown beside it come from the same value in
  // both formats.
  const std::int32_t seconds = lastcaller::CallSeconds(LastCaller);
  if (format == Format::kJson) {
    std::string& out = Out::Buffer();
    out.push_back('{');
    // The last argument, true, marks the first member of the object, which has no comma before it.
    // The calls after it leave the argument out. Where AppendJsonString writes a bare value, as
    // for the time, the comma and the key are put in by hand.
    AppendJsonNumberMember(out, "caller-number", lastcaller::CallerNumber(LastCaller), true);
    AppendJsonTextMember(out, "user-name", lastcaller::UserName(LastCaller));
    AppendJsonTextMember(out, "real-name", lastcaller::RealName(LastCaller));
    AppendJsonTextMember(out, "location", lastcaller::Location(LastCaller));
    out.append(",\"time\":");
    AppendJsonString(out, IsoTime(seconds));
    AppendJsonNumberMember(out, "time-stamp", seconds);
    out.append("}\n");
    return;
  }
  PrintTable({"Field", "Value"}, [&](const auto& emit) {
    emit({PlainCell("Caller number"),
          PlainCell(std::to_string(lastcaller::CallerNumber(LastCaller)))});
    emit({PlainCell("User name"), TextCell(lastcaller::UserName(LastCaller))});
    emit({PlainCell("Real name"), TextCell(lastcaller::RealName(LastCaller))});
    emit({PlainCell("Location"), TextCell(lastcaller::Location(LastCaller))});
    emit({PlainCell("Time"), PlainCell(IsoTime(seconds) + " (" + std::to_string(seconds) + ")")});
  });
}

// --- votes ---------------------------------------------------------------------

using votebulletins::VoteRec;

// Slots count from 1, so slot 1 gives 'A' and slot 3 gives 'C'. Passing a table index, which
// counts from 0, would come out one letter too low.
char SlotLetter(int slot) { return static_cast<char>('A' + slot - 1); }
// A record holds 15 answers; a larger count gives those 15, as the
// bulletins do.
int Answers(const VoteRec& rec) {
  return std::min(votebulletins::AnswerCount(rec), votebulletins::kMaxAnswers);
}

// The table is indexed from 0, but the callback gets the slot counted from 1. Slots not in use are
// passed over without renumbering: with slot 2 free, slot 3 still arrives as 3 and keeps its
// letter C.
template <class Each>
void ForEachQuestion(const votebulletins::VoteBulletinsState& votes, Each&& each) {
  for (int slot = 1; slot <= votebulletins::kSlots; ++slot) {
    const VoteRec& rec = votes.VoteTable[static_cast<std::size_t>(slot - 1)];
    if (votebulletins::InUse(rec)) each(slot, rec);
  }
}

void ShowVotes(const votebulletins::VoteBulletinsState& votes, Format format) {
  using namespace votebulletins;
  if (format == Format::kJson) {
    std::string& out = Out::Buffer();
    out.append("{\"questions\":[");
    // The comma cannot depend on slot being 1, because slot 1 may be free and then never reaches
    // the lambda. The flag changes at the first question written.
    bool first = true;
    ForEachQuestion(votes, [&](int slot, const VoteRec& rec) {
      out.append(first ? "\n{" : ",\n{");
      first = false;
      AppendJsonNumberMember(out, "slot", slot, true);
      out.append(",\"letter\":\"");
      out.push_back(SlotLetter(slot));
      out.push_back('"');
      AppendJsonTextMember(out, "question", Question(rec));
      AppendJsonNumberMember(out, "voters", Voters(rec));
      // This is the count as the record holds it, while the list below stops at Answers(rec): a
      // stored count of 20 is shown as 20 beside 15 answers.
      AppendJsonNumberMember(out, "answer-count", AnswerCount(rec));
      out.append(",\"answers\":[");
      for (int j = 1; j <= Answers(rec); ++j) {
        // Answers run from 1 without gaps, so j itself tells the first one and no flag is needed
        // here.
        out.append(j == 1 ? "{" : ",{");
        AppendJsonNumberMember(out, "answer", j, true);
        AppendJsonTextMember(out, "text", AnswerText(rec, j));
        AppendJsonNumberMember(out, "votes", AnswerVotes(rec, j));
        out.push_back('}');
      }
      out.append("]}");
    });
    out.append("\n]}\n");
    return;
  }
  if (format == Format::kCsv) {
    PutCsvRow({"slot", "letter", "question", "voters", "answer", "text", "votes"});
    ForEachQuestion(votes, [](int slot, const VoteRec& rec) {
      // The CSV has one row per answer, with these four columns repeated in it; three more make up
      // the seven of the header.
      const std::vector<std::string> head = {std::to_string(slot), std::string(1, SlotLetter(slot)),
                                             Utf8(Question(rec)), std::to_string(Voters(rec))};
      // The loop below runs zero times for a question without answers, which would then be missing
      // from the output. Its single row leaves the last three columns empty, so the width stays at
      // seven.
      if (Answers(rec) == 0) {
        std::vector<std::string> row = head;
        row.insert(row.end(), {"", "", ""});
        PutCsvRow(row);
      }
      for (int j = 1; j <= Answers(rec); ++j) {
        std::vector<std::string> row = head;
        row.insert(row.end(), {std::to_string(j), Utf8(AnswerText(rec, j)),
                               std::to_string(AnswerVotes(rec, j))});
        PutCsvRow(row);
      }
    });
    return;
  }
  bool first = true;
  ForEachQuestion(votes, [&](int slot, const VoteRec& rec) {
    if (!first) Out::Line();
    first = false;
    Out::Line(Bold(std::string(1, SlotLetter(slot)) + ". " + Utf8(Question(rec))) + "  (" +
              std::to_string(Voters(rec)) + " voters)");
    PrintTable({"  #", "Answer", "Votes"}, [&](const auto& emit) {
      for (int j = 1; j <= Answers(rec); ++j)
        emit({NumberCell(j), TextCell(AnswerText(rec, j)), NumberCell(AnswerVotes(rec, j))});
    });
  });
}

// --- messages --------------------------------------------------------------------

using shortmsgpack::kShortMsgRecSize;
using shortmsgpack::ShortMsgRec;

// A view of one entry inside the read buffer. It owns nothing, so it must not be kept after the
// callback it was passed to returns. An entry cut short by the end of the file has a size below
// kShortMsgRecSize, which is why the fields come with size tests.
struct EntryView {
  std::int64_t number = 0;  // from 1
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  bool whole() const { return size == kShortMsgRecSize; }
  std::span<const std::uint8_t> span() const { return {bytes, size}; }
  // IsDeleted takes a whole record, so the entry is copied into a zeroed one: bytes missing from a
  // cut entry count as zero, and the min keeps the copy from reading past its end.
  bool deleted() const {
    ShortMsgRec rec{};
    std::memcpy(rec.data(), bytes, std::min(size, rec.size()));
    return shortmsgpack::IsDeleted(rec);
  }
  std::uint32_t recipient() const {
    // An entry too short to hold the number gives 0 instead of reading beyond its bytes.
    return size >= shortmsgpack::kRecipientWidth ? files::LoadU32(bytes) : 0;
  }
  std::string_view text() const {
    return files::LoadText(span(), shortmsgpack::kMessageTextOffset);
  }
  // The offset counts from 0, so the byte is there from a size of offset + 1 upwards.
  bool has_flag() const { return size > shortmsgpack::kFlagByteOffset; }
  bool has_time() const { return whole(); }
  // Nothing is checked here: ask has_flag() first, and has_time() before time().
  std::uint8_t flag() const { return bytes[shortmsgpack::kFlagByteOffset]; }
  std::int32_t time() const { return files::LoadI32(bytes + shortmsgpack::kTimeStampOffset); }
};

// Every entry of shortmsg.dat in order.
template <class Each>
void ForEachEntry(Each&& each) {
  constexpr std::size_t kPerRead = 400;
  // Sized as a whole number of entries, and static to keep it off the stack. Later reads reuse it,
  // so the bytes handed to a callback are overwritten as the pass goes on.
  static std::array<std::uint8_t, kShortMsgRecSize * kPerRead> block;
  ForEachRecord(shortmsgpack::kDataFile, kShortMsgRecSize, block,
                [&](std::int64_t number, const std::uint8_t* bytes, std::size_t size) {
                  each(EntryView{number, bytes, size});
                });
}

void ShowMessages(Format format, bool deleted_too) {
  // One filter serves the three formats. Entries left out do not change the numbers of the others,
  // so a gap in the numbers shows where a deleted entry lies.
  const auto wanted = [deleted_too](const EntryView& e) { return deleted_too || !e.deleted(); };
  if (format == Format::kJson) {
    Out::Put("{\"messages\":[");
    bool first = true;
    ForEachEntry([&](const EntryView& e) {
      if (!wanted(e)) return;
      std::string& out = Out::Buffer();
      out.append(first ? "\n{" : ",\n{");
      // Cleared only after the filter, so deleted entries at the start of the file do not lead to
      // a comma before the first object.
      first = false;
      AppendJsonNumberMember(out, "number", e.number, true);
      AppendJsonNumberMember(out, "recipient", e.recipient());
      AppendJsonBoolMember(out, "deleted", e.deleted());
      AppendJsonTextMember(out, "text", e.text());
      // A cut entry gets null for what it lacks, here and for the time below, so the objects keep
      // the same members whatever the entry's size.
      if (e.has_flag())
        AppendJsonNumberMember(out, "flag-byte", e.flag());
      else
        out.append(",\"flag-byte\":null");
      if (e.has_time()) {
        out.append(",\"time\":");
        AppendJsonString(out, IsoTime(e.time()));
        AppendJsonNumberMember(out, "time-stamp", e.time());
      } else {
        out.append(",\"time\":null,\"time-stamp\":null");
      }
      AppendJsonBoolMember(out, "whole", e.whole());
      out.push_back('}');
      // Called between finished objects, so a long file need not gather in the buffer as a whole.
      Out::MaybeFlush();
    });
    Out::Line("\n]}");
    return;
  }
  if (format == Format::kCsv) {
    PutCsvRow(
        {"number", "recipient", "deleted", "text", "flag-byte", "time", "time-stamp", "whole"});
    ForEachEntry([&](const EntryView& e) {
      if (!wanted(e)) return;
      // Fields that a cut entry lacks are left empty, which keeps them apart from a stored 0. Note
      // the two spellings of a yes or no: 1 and 0 for deleted, yes and no for whole.
      PutCsvRow({std::to_string(e.number), std::to_string(e.recipient()), e.deleted() ? "1" : "0",
                 Utf8(e.text()), e.has_flag() ? std::to_string(e.flag()) : "",
                 e.has_time() ? IsoTime(e.time()) : "",
                 e.has_time() ? std::to_string(e.time()) : "", e.whole() ? "yes" : "no"});
    });
    return;
  }
  PrintTable({"#", "To", "Time", "Flag", "Text", ""}, [&](const auto& emit) {
    ForEachEntry([&](const EntryView& e) {
      if (!wanted(e)) return;
      // The word "deleted" takes the place of the recipient's number, and the last column, which
      // has no heading, is filled only for a cut entry.
      emit({NumberCell(e.number),
            PlainCell(e.deleted() ? "deleted" : std::to_string(e.recipient()), true),
            PlainCell(e.has_time() ? IsoTime(e.time()) : ""),
            PlainCell(e.has_flag() ? std::to_string(e.flag()) : "", true), TextCell(e.text()),
            PlainCell(e.whole() ? "" : "partial entry")});
    });
  });
}

}  // namespace

int LastCaller(Words words) {
  Format format;
  int exit_code = 0;
  // The third argument is false here and true for votes and messages, the two that have a CSV
  // branch; ShowLastCaller knows only JSON and the table. On failure the exit code has been set
  // and format must not be used.
  if (!TakeFormat(words, true, false, &format, &exit_code)) return exit_code;
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  if (!words.empty()) return UsageError("lastcaller takes no arguments");
  lastcaller::LastCallerState last;
  lastcaller::ReadLastCaller(last);
  ShowLastCaller(last.LastCaller, format);
  return 0;
}

int Votes(Words words) {
  Format format;
  int exit_code = 0;
  if (!TakeFormat(words, true, true, &format, &exit_code)) return exit_code;
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  if (!words.empty()) return UsageError("votes takes no arguments");
  votebulletins::VoteBulletinsState votes;
  votebulletins::LoadVotes(votes);
  ShowVotes(votes, format);
  return 0;
}

int Messages(Words words) {
  Format format;
  int exit_code = 0;
  if (!TakeFormat(words, true, true, &format, &exit_code)) return exit_code;
  // Must come before NoOptionsLeft, which would otherwise find --deleted still among the words and
  // refuse it.
  const bool deleted = TakeFlag(words, "--deleted");
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  if (!words.empty()) return UsageError("messages takes no arguments");
  ShowMessages(format, deleted);
  return 0;
}

}  // namespace cli
