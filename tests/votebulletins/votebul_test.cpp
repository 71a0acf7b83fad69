// VOTEBUL end to end: bulletins byte for byte from voting.dat fixtures,
// which slots get one, the closing lines, and every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/traced.h"
#include "tests/support/run.h"

namespace {

using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr std::size_t kRecordSize = 1174;

struct Answer {
  std::string text;
  std::uint16_t votes = 0;
};

// One voting.dat record. Bytes the bulletin does not use (answer slot 0, the
// question's unused tail) hold a pattern so a reader that strays into them shows.
struct Question {
  std::uint8_t in_use = 1;
  std::string text;
  std::uint16_t voters = 0;
  std::vector<Answer> answers;
  int count = -1;  // the stored answer count, when not answers.size()

  std::string Bytes() const {
    std::string r(kRecordSize, '\0');
    for (std::size_t i = 0; i < kRecordSize; ++i) r[i] = static_cast<char>('A' + i % 26);
    const auto put16 = [&](std::size_t at, std::uint16_t v) {
      r[at] = static_cast<char>(v & 0xFF);
      r[at + 1] = static_cast<char>(v >> 8);
    };
    const auto text_at = [&](std::size_t at, const std::string& s) {
      r[at] = static_cast<char>(s.size());
      r.replace(at + 1, s.size(), s);
    };
    r[0] = static_cast<char>(in_use);
    text_at(1, text);
    put16(163, voters);
    r[165] = static_cast<char>(count >= 0 ? count : static_cast<int>(answers.size()));
    for (std::size_t j = 1; j <= answers.size(); ++j) {
      const std::size_t slot = 166 + 63 * j;
      text_at(slot, answers[j - 1].text);
      put16(slot + 61, answers[j - 1].votes);
    }
    return r;
  }
};

std::string Bulletin(const std::string& question, const std::string& voters,
                     const std::vector<std::pair<std::string, std::string>>& answers) {
  std::string b = "`0A      Bulltin of Voting results\r\n\r\n";
  b += "`0Bfor " + question + "\r\n";
  b += "`0Ethere were " + voters + " users who voted on this question.\r\n";
  for (const auto& [text, votes] : answers)
    b += "`0F Answer:" + text + "\r\n`0F  Votes:" + votes + "\r\n";
  return b;
}

testsupport::RunResult Votebul(const TempDir& dir, std::map<std::string, std::string> env = {}) {
  RunOptions o;
  o.cwd = dir.path();
  o.env = std::move(env);
  return RunProgram(VOTEBUL, o);
}

std::string Records(const std::vector<Question>& qs) {
  std::string s;
  for (const Question& q : qs) s += q.Bytes();
  return s;
}

TEST(Votebul, BulletinsByteForByte) {
  struct Case {
    const char* name;
    Question question;
    std::string expected;
  };
  const std::string high = "\x80\xC4\xDB\xFE\xFF\x1A\r|`0A";
  std::vector<Answer> fifteen;
  std::vector<std::pair<std::string, std::string>> fifteen_lines;
  for (int j = 1; j <= 15; ++j) {
    const std::string text = j == 15 ? std::string(60, 'Z') : "Answer " + std::to_string(j) + high;
    const auto votes = static_cast<std::uint16_t>(j == 15 ? 65535 : j * 100);
    fifteen.push_back({text, votes});
    fifteen_lines.emplace_back(text, std::to_string(votes));
  }
  const std::vector<Case> cases = {
      {"two answers",
       {1, "Which colour?", 12, {{"Red", 5}, {"Blue", 7}}},
       Bulletin("Which colour?", "12", {{"Red", "5"}, {"Blue", "7"}})},
      {"no answers, empty question, any non-zero marker", {0xFF, "", 0, {}}, Bulletin("", "0", {})},
      {"fifteen answers, full texts, high bytes, largest counts",
       {1, std::string(161, 'Q'), 65535, fifteen},
       Bulletin(std::string(161, 'Q'), "65535", fifteen_lines)},
      {"empty answer texts",
       {1, high, 2, {{"", 1}, {"", 0}}},
       Bulletin(high, "2", {{"", "1"}, {"", "0"}})},
      {"count above 15 shows the 15 answers",
       {1, "Q", 3, fifteen, 200},
       Bulletin("Q", "3", fifteen_lines)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "voting.dat", c.question.Bytes());
    auto r = Votebul(dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "VoteA.msg"), c.expected);
    EXPECT_EQ(DirectoryContents(dir.path()).size(), 2u);
  }
}

// A length byte above its field's capacity takes that many bytes, running
// on into the fields after it, but never past the record's end.
TEST(Votebul, LongLengthBytesRunOnToTheRecordsEnd) {
  Question q{1, "Q", 9, {}};
  for (int j = 1; j <= 15; ++j)
    q.answers.push_back({"a" + std::to_string(j), static_cast<std::uint16_t>(j)});
  std::string bytes = q.Bytes();
  bytes[1] = static_cast<char>(255);              // question: 255 of the 1172 bytes after it
  const std::size_t last_answer = 166 + 63 * 15;  // answer 15, the record's last text
  bytes[last_answer] = static_cast<char>(255);    // only 62 bytes are left after it
  std::vector<std::pair<std::string, std::string>> lines;
  for (int j = 1; j <= 14; ++j) lines.emplace_back("a" + std::to_string(j), std::to_string(j));
  lines.emplace_back(bytes.substr(last_answer + 1), "15");
  ASSERT_EQ(lines.back().first.size(), 62u);
  TempDir dir;
  WriteFile(dir / "voting.dat", bytes);
  auto r = Votebul(dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "VoteA.msg"), Bulletin(bytes.substr(2, 255), "9", lines));
  EXPECT_EQ(ReadFile(dir / "voting.dat"), bytes);
}

// Slots in use get the file of their letter; an empty slot leaves an old
// file of its letter alone; an existing file in another case is rewritten
// in place, not joined by a second one.
TEST(Votebul, SlotsAndFileNames) {
  TempDir dir;
  Question used{1, "Q", 1, {{"A", 1}}};
  Question unused = used;
  unused.in_use = 0;
  std::vector<Question> qs(3, unused);
  qs[0] = used;  // VoteA
  qs[2] = used;  // VoteC
  WriteFile(dir / "voting.dat", Records(qs));
  WriteFile(dir / "votea.msg", std::string(3000, 'x'));
  WriteFile(dir / "VoteB.msg", "old B\r\n");
  WriteFile(dir / "VoteD.msg", "old D\r\n");
  auto r = Votebul(dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string expected = Bulletin("Q", "1", {{"A", "1"}});
  const std::map<std::string, std::string> after = {{"voting.dat", Records(qs)},
                                                    {"votea.msg", expected},
                                                    {"VoteB.msg", "old B\r\n"},
                                                    {"VoteC.msg", expected},
                                                    {"VoteD.msg", "old D\r\n"}};
  EXPECT_EQ(DirectoryContents(dir.path()), after);
}

TEST(Votebul, TwentySlotsAndNoMore) {
  for (int records : {20, 25}) {
    SCOPED_TRACE(records);
    TempDir dir;
    std::vector<Question> qs;
    for (int q = 1; q <= records; ++q) qs.push_back({1, "Question " + std::to_string(q), 0, {}});
    WriteFile(dir / "voting.dat", Records(qs));
    auto r = Votebul(dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto files = DirectoryContents(dir.path());
    EXPECT_EQ(files.size(), 21u);
    EXPECT_EQ(ReadFile(dir / "VoteT.msg"), Bulletin("Question 20", "0", {}));
    EXPECT_EQ(ReadFile(dir / "VoteC.msg"), Bulletin("Question 3", "0", {}));
    EXPECT_FALSE(testsupport::FileExists(dir / "VoteU.msg"));
  }
}

// The two closing lines come in yellow without blink on the background the
// screen had, also when no bulletin was written.
TEST(Votebul, ClosingLinesInYellow) {
  TempDir dir;
  WriteFile(dir / "VOTING.DAT", "");
  auto r = Votebul(dir, {{"SYSOPKIT_ATTR", "97"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DirectoryContents(dir.path()).size(), 1u);
  ASSERT_FALSE(r.snapshots.empty());
  const auto& s = r.last();
  EXPECT_EQ(s.Screen(),
            "Bulletins were generated.  Look for Vote?.msg\n"
            "Where ? is a letter from A-T.");
  EXPECT_EQ(s.Attr(1, 1), 0x1E);  // blink off, background kept
  EXPECT_EQ(s.Attr(29, 2), 0x1E);
  EXPECT_EQ(s.cursor_row, 3);
}

// Runs VOTEBUL on the files in `dir` with the first write into the new
// `bulletin` failing as on a full disk (injected by strace); nothing when
// strace cannot run here.
std::optional<testsupport::RunResult> RunOnFullDisk(const TempDir& dir,
                                                    const std::string& bulletin) {
  if (hardening::Strace(nullptr).empty()) return std::nullopt;
  const hardening::Job job{VOTEBUL, {}, "", DirectoryContents(dir.path())};
  const int when =
      hardening::Invocation(hardening::CleanTrace(job), "write", "/." + bulletin + ".");
  EXPECT_GT(when, 0) << "no write into a new " << bulletin << " in a clean run";
  return hardening::RunTraced(dir, job,
                              {"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                               "inject=write:error=ENOSPC:when=" + std::to_string(when)});
}

// Each failure: its error number and message; bulletins of earlier slots
// stay written, nothing else on disk changes.
TEST(Votebul, EachFailureEndsWithItsErrorAndKeepsEarlierBulletins) {
  struct Case {
    const char* name;
    std::optional<std::string> voting;  // none: no voting.dat
    bool voting_read_only = false;
    std::string
        prepare;  // "readonly B": old VoteB.msg read-only; "full B": the disk fills at VoteB.msg
    int code;
    std::string message;
    std::string err;  // standard error's line after "votebul: ", DIR the board's full path
    std::vector<std::string> written;  // bulletins the run writes before it fails
  };
  Question q{1, "Q", 1, {{"A", 1}}};
  const std::string three = Records({q, q, q});
  const std::vector<Case> cases = {
      {"missing",
       std::nullopt,
       false,
       "",
       2,
       "Runtime error 2 at open voting.dat.",
       "cannot open DIR/voting.dat: file not found (DOS error 2)",
       {}},
      {"shorter than a record",
       three.substr(0, 100),
       false,
       "",
       100,
       "Runtime error 100 at read voting.dat.",
       "cannot read DIR/voting.dat: disk read error (DOS error 100)",
       {}},
      {"partial last record",
       three.substr(0, 2 * kRecordSize + 1),
       false,
       "",
       100,
       "Runtime error 100 at read voting.dat.",
       "cannot read DIR/voting.dat: disk read error (DOS error 100)",
       {}},
      {"partial record after the 20th",
       Records(std::vector<Question>(22, q)) + "x",
       false,
       "",
       100,
       "Runtime error 100 at read voting.dat.",
       "cannot read DIR/voting.dat: disk read error (DOS error 100)",
       {}},
      {"read-only voting.dat",
       three,
       true,
       "",
       5,
       "Runtime error 5 at open voting.dat.",
       "cannot open DIR/voting.dat: access denied (DOS error 5)",
       {}},
      {"read-only bulletin",
       three,
       false,
       "readonly B",
       5,
       "Runtime error 5 at create VoteB.msg.",
       "cannot create DIR/VoteB.msg: access denied (DOS error 5)",
       {"VoteA.msg"}},
      {"disk full",
       three,
       false,
       "full B",
       101,
       "Runtime error 101 at write VoteB.msg.",
       "cannot write DIR/VoteB.msg: disk write error (DOS error 101)",
       {"VoteA.msg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.voting) WriteFile(dir / "voting.dat", *c.voting);
    if (c.voting_read_only) ::chmod((dir / "voting.dat").c_str(), 0444);
    if (c.prepare == "readonly B") {
      WriteFile(dir / "VoteB.msg", "old B\r\n");
      ::chmod((dir / "VoteB.msg").c_str(), 0444);
    }
    if (c.prepare == "full B") WriteFile(dir / "VoteB.msg", "old B\r\n");
    auto expected = DirectoryContents(dir.path());
    for (const std::string& name : c.written) expected[name] = Bulletin("Q", "1", {{"A", "1"}});
    testsupport::RunResult r;
    if (c.prepare == "full B") {
      auto traced = RunOnFullDisk(dir, "VoteB.msg");
      if (!traced) continue;  // no strace: the other cases still run
      r = *traced;
    } else {
      r = Votebul(dir);
    }
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.err, "votebul: " + testsupport::WithDir(c.err, dir) + "\n");
    ASSERT_FALSE(r.snapshots.empty());
    EXPECT_EQ(r.last().Screen(), c.message);  // on the cleared screen
    EXPECT_EQ(DirectoryContents(dir.path()), expected);
  }
}

}  // namespace
