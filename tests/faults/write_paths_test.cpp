// Every write path of every program, failed at each of its file calls in
// turn: a clean run over a small board in memory counts the calls of each
// kind, then for every kind and every N the Nth call fails with a DOS error.
// The program must end with that error, and the board must be in a state
// the failure allows: each file old or new (never half written), no stray
// temporary, no entry of the short-message file lost.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "configviewer/configviewer.h"
#include "console/console.h"
#include "files/locks.h"
#include "files/memory_system.h"
#include "files/record.h"
#include "files/replacement.h"
#include "fuzz/support/inprocess.h"
#include "lastcaller/lastcaller.h"
#include "shortmsgpack/shortmsgpack.h"
#include "tests/shortmsgpack/entries.h"
#include "userbrowser/userbrowser.h"
#include "votebulletins/votebulletins.h"

namespace {

using files::MemorySystem;
using Call = MemorySystem::Call;
using Tree = std::map<std::string, std::string>;

// No rule of the programs or the file layer gives this error, so an exit
// with it came from the failed call.
constexpr int kInjected = 29;

struct WritePath {
  const char* name;
  void (*board)(MemorySystem&);  // the files before the run
  int (*run)();                  // resets the program's state, runs it, gives the exit code
  // Extra rule for the state after a failure (beyond old-or-new per file),
  // "" when it holds.
  std::string (*allowed)(const Tree& before, const Tree& clean, const Tree& after) = nullptr;
};

std::string Record(std::size_t size, char fill, std::size_t salt) {
  std::string rec(size, fill);
  for (std::size_t i = 0; i < size; i += 7) rec[i] = static_cast<char>('a' + (i + salt) % 26);
  return rec;
}

// USERVIEW: two users; the second's flags toggled and saved.
void UsersBoard(MemorySystem& fs) {
  std::string users =
      Record(userbrowser::kUserRecSize, 'u', 1) + Record(userbrowser::kUserRecSize, 'v', 2);
  users[userbrowser::kSexOffset] = 'M';
  users[userbrowser::kUserRecSize + userbrowser::kSexOffset] = 'F';
  fs.WriteFile("users.dat", users);
}
int UserviewSave() {
  userbrowser::UserViewState state;
  return fuzzsupport::RunProgram("A|B|]|E|A|h|Q|Y|Q|Q", [&state] { userbrowser::Run(state); });
}

// CFGVIEW: the board's name and menu path set and saved; bytes after the
// record stay.
void ConfigBoard(MemorySystem& fs) {
  fs.WriteFile("Config.tg", Record(configviewer::kConfigRecSize + 9, 'c', 3));
}
int CfgviewSave() {
  configviewer::ConfigViewerState state;
  return fuzzsupport::RunProgram("A|\\r|B|\\r|A|New Name\\r|B|MENUS\\r|C|Y|Q",
                                 [&state] { configviewer::Run(state); });
}

// The save writes each field the sysop set by itself, so a failure between
// them leaves the first written: each field old or new, every other byte
// as it was.
std::string FieldsOldOrNew(const Tree& before, const Tree& clean, const Tree& after) {
  const std::string& was = before.at("Config.tg");
  const std::string& will = clean.at("Config.tg");
  const auto now = after.find("Config.tg");
  if (now == after.end() || now->second.size() != was.size()) return "Config.tg gone or resized";
  std::string expect = was;
  for (auto [offset, width] :
       {std::pair{configviewer::kBbsNameOffset, configviewer::kBbsNameWidth},
        std::pair{configviewer::kMenuPathOffset, configviewer::kPathWidth}}) {
    const std::string field = now->second.substr(offset, width);
    if (field != was.substr(offset, width) && field != will.substr(offset, width))
      return "a field half written at " + std::to_string(offset);
    expect.replace(offset, width, field);
  }
  return now->second == expect ? "" : "bytes outside the fields changed";
}

// CALLBUL: the bulletin replaced.
void LastonBoard(MemorySystem& fs) {
  std::string rec = Record(lastcaller::kLastOnRecSize, 'l', 4);
  for (std::size_t field :
       {lastcaller::kRealNameOffset, lastcaller::kUserNameOffset, lastcaller::kLocationOffset})
    rec[field] = 5;
  fs.WriteFile("Laston.dat", rec);
  fs.WriteFile("LASTON.MSG", "old bulletin\r\n");
}
int CallbulBulletin() {
  lastcaller::LastCallerState state;
  return fuzzsupport::RunProgram("", [&state] {
    state.BulletinName = "laston";
    lastcaller::ReadLastCaller(state);
    lastcaller::WriteBulletin(state);
    lastcaller::ShowClosingMessage(state);
  });
}

// VOTEBUL: three slots, the first and third in use; one old bulletin of
// each kind (to be replaced, and of a slot no longer in use).
void VotingBoard(MemorySystem& fs) {
  std::string voting;
  for (std::size_t slot = 0; slot < 3; ++slot) {
    std::string rec = Record(votebulletins::kVoteRecSize, 'q', slot);
    rec[votebulletins::kInUseOffset] = slot == 1 ? 0 : 1;
    rec[votebulletins::kQuestionOffset] = 9;
    rec[votebulletins::kAnswerCountOffset] = 2;
    voting += rec;
  }
  fs.WriteFile("voting.dat", voting);
  fs.WriteFile("VoteA.msg", "old A\r\n");
  fs.WriteFile("VoteB.msg", "old B\r\n");
}
int VotebulBulletins() {
  votebulletins::VoteBulletinsState state;
  return fuzzsupport::RunProgram("", [&state] { votebulletins::Run(state); });
}

// SMPACK: five entries, two of them deleted.
void ShortMsgBoard(MemorySystem& fs) {
  std::string dat;
  for (std::size_t i = 0; i < 5; ++i) {
    std::string entry = Record(shortmsgpack::kShortMsgRecSize, 's', i);
    if (i == 1 || i == 3) entry.replace(0, 4, std::string(4, '\0'));
    dat += entry;
  }
  fs.WriteFile("shortmsg.dat", dat);
}
int SmpackPack() {
  return fuzzsupport::RunProgram("Y", [] { shortmsgpack::Run(); });
}

// The live entries of a short-message file, in order.
std::vector<std::string> LiveEntries(const std::string& bytes) {
  std::vector<std::string> live;
  for (std::size_t at = 0; at + shortmsgpack::kShortMsgRecSize <= bytes.size();
       at += shortmsgpack::kShortMsgRecSize) {
    if (files::LoadU32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)) != 0)
      live.push_back(bytes.substr(at, shortmsgpack::kShortMsgRecSize));
  }
  return live;
}

// Every live entry stays on the board: in shortmsg.dat (before the note,
// which comes last), or all of them in the backup of the whole old file.
std::string NoEntryLost(const Tree& before, const Tree&, const Tree& after) {
  const std::string& old = before.at("shortmsg.dat");
  auto bak = after.find("shortmsg.bak");
  // The backup is the old file, with whatever the host still appended to it.
  if (bak != after.end() && bak->second.compare(0, old.size(), old) != 0)
    return "shortmsg.bak is not the old file";
  const std::vector<std::string> want = LiveEntries(old);
  auto dat = after.find("shortmsg.dat");
  if (dat != after.end()) {
    std::vector<std::string> now = LiveEntries(dat->second);
    if (now.size() > want.size()) now.resize(want.size());  // later entries, the note
    if (now == want) return "";
  }
  if (bak != after.end()) return "";
  return "live entries lost";
}

// Where the file system has no hard links the backup is made by renaming,
// so for a moment there is no shortmsg.dat at all.
void ShortMsgBoardWithoutLinks(MemorySystem& fs) {
  ShortMsgBoard(fs);
  fs.SetHardLinks(false);
}

// The host appends an entry to the old file as the packed one takes its
// name, so the pack carries the late entries over.
void ShortMsgBoardWithLateEntry(MemorySystem& fs) {
  ShortMsgBoard(fs);
  static int renames;
  renames = 0;
  fs.SetBeforeCall([&fs](Call kind) {
    if (kind == Call::kRename && ++renames == 1)
      fs.AppendFile("shortmsg.dat", Record(shortmsgpack::kShortMsgRecSize, 'h', 7));
  });
}

// The programs run here, in the test's process: a fixed clock, their exit
// thrown as ProgramExit, temporaries removed at every way out.
void RunInProcess() {
  ::setenv("SYSOPKIT_CLOCK", "2000-01-01 00:00:00", 1);
  console::SetExitHook([](int code) { throw fuzzsupport::ProgramExit{code}; });
  console::SetExitCleanup(files::RemoveTemporaries);
}
void EndInProcess() {
  console::SetExitHook(nullptr);
  console::SetExitCleanup(nullptr);
}

const WritePath kWritePaths[] = {
    {"UserviewSave", UsersBoard, UserviewSave},
    {"CfgviewSave", ConfigBoard, CfgviewSave, FieldsOldOrNew},
    {"CallbulBulletin", LastonBoard, CallbulBulletin},
    {"VotebulBulletins", VotingBoard, VotebulBulletins},
    {"SmpackPack", ShortMsgBoard, SmpackPack, NoEntryLost},
    {"SmpackPackWithoutHardLinks", ShortMsgBoardWithoutLinks, SmpackPack, NoEntryLost},
    {"SmpackPackCarryingLateEntries", ShortMsgBoardWithLateEntry, SmpackPack, NoEntryLost},
};

class WritePaths : public ::testing::TestWithParam<WritePath> {
 protected:
  static void SetUpTestSuite() { RunInProcess(); }
  static void TearDownTestSuite() { EndInProcess(); }
  void SetUp() override {
    before_ = files::InstallSystem(&fs_);
    files::SetLockWait(20);
  }
  void TearDown() override {
    files::InstallSystem(before_);
    files::SetLockWait(3000);
  }

  // A fresh board; returns its files.
  Tree Board() {
    fs_.SetBeforeCall(nullptr);
    fs_.SetHardLinks(true);
    fs_.Clear();
    GetParam().board(fs_);
    return fs_.Tree();
  }

  MemorySystem fs_;

 private:
  files::System* before_ = nullptr;
};

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// A new file's hidden temporary.
bool IsTemporary(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return files::IsTemporaryName(slash == std::string::npos ? name : name.substr(slash + 1));
}

// What a run that failed may leave, "" when `after` is such a state.
// `everything` is true when every call from the failed one on failed.
std::string CheckFailedRun(const WritePath& path, const Tree& old_board, const Tree& new_board,
                           const Tree& after, const std::string& failed, bool everything,
                           int code) {
  // Calls that only look (a status, a lock test), and failures that change
  // nothing a reader could see (a regular file left non-blocking, a lock
  // that closing the file ends anyway, the directory's close after its
  // flush): a program may work round them, by trying again or taking the
  // careful way, and still end with the clean result. A failure of a call
  // that changes the board must be reported.
  const bool unseen = StartsWith(failed, "stat ") || StartsWith(failed, "test lock ") ||
                      StartsWith(failed, "flags ") || StartsWith(failed, "unlock ") ||
                      failed == "close .";
  // An unreadable directory: names are then looked up as spelled, so a
  // name spelled otherwise is missing (2), or is written as a new file
  // beside the old one.
  const bool unlisted = StartsWith(failed, "list ") || everything;
  // A wait polls the size as long as it takes, so a later call of a kind
  // may not come in every run: then nothing failed.
  if (failed.empty())
    return code == 0 && after == new_board ? "" : "nothing failed, yet no clean result";
  if (code == 0 && unseen && !everything) return after == new_board ? "" : "not the clean result";
  if (code != kInjected && !(code == 0 && unlisted) && !(code == files::kFileNotFound && unlisted))
    return "exit code " + std::to_string(code);
  std::set<std::string> new_contents;
  for (const auto& entry : new_board) new_contents.insert(entry.second);
  for (const auto& [name, bytes] : after) {
    const auto was = old_board.find(name);
    const auto will = new_board.find(name);
    if (was != old_board.end() && was->second == bytes) continue;
    if (will != new_board.end() && will->second == bytes) continue;
    if (unlisted && new_contents.count(bytes)) continue;  // under another spelling
    // When nothing works any more, a temporary cannot be removed either.
    if (everything && IsTemporary(name)) continue;
    if (path.allowed) continue;  // checked by the path's own rule
    return name + " is neither old nor new (" + std::to_string(bytes.size()) + " bytes)";
  }
  for (const auto& entry : old_board) {
    if (!after.count(entry.first) && new_board.count(entry.first) && !path.allowed)
      return entry.first + " is gone";
  }
  return path.allowed ? path.allowed(old_board, new_board, after) : "";
}

TEST_P(WritePaths, EveryFailedCallEndsTheRunWithItsErrorAndLosesNothing) {
  const WritePath& path = GetParam();
  const Tree old_board = Board();
  fs_.ResetCounts();
  ASSERT_EQ(path.run(), 0);
  const Tree new_board = fs_.Tree();
  ASSERT_NE(new_board, old_board);
  std::map<Call, long> counts;
  for (std::size_t k = 0; k + 1 < MemorySystem::kCallKinds; ++k) {
    const auto kind = static_cast<Call>(k);
    if (fs_.Calls(kind) > 0) counts[kind] = fs_.Calls(kind);
  }
  ASSERT_TRUE(counts.count(Call::kWrite) || counts.count(Call::kRename));
  const long all_calls = fs_.Calls(Call::kAny);

  // A failure once (the next call of the kind works), and for good (as a
  // full disk: the clean-up after the failure fails too).
  for (const bool persistent : {false, true}) {
    std::map<Call, long> kinds = counts;
    // Every call from the Nth on, whatever its kind: the board's disk gone.
    if (persistent) kinds[Call::kAny] = all_calls;
    for (const auto& [kind, count] : kinds) {
      for (long n = 1; n <= count; ++n) {
        Board();
        fs_.FailCall(kind, n, kInjected, persistent);
        const int code = path.run();
        const std::string failed = fs_.FailedCall();
        fs_.ResetCounts();
        // A pack's backup made as a second name never outlives the run,
        // unless no call works any more.
        const auto dat = fs_.Status("shortmsg.dat"), bak = fs_.Status("shortmsg.bak");
        // And where the backup had to be made by renaming, the old file gets
        // its name back: a failure once never leaves the board without it.
        if (!persistent && old_board.count("shortmsg.dat")) {
          EXPECT_TRUE(dat.has_value())
              << "shortmsg.dat gone after only " << MemorySystem::CallName(kind) << " #" << n
              << ": " << failed;
        }
        EXPECT_FALSE(dat && bak && dat->inode == bak->inode && !(persistent && kind == Call::kAny))
            << "shortmsg.bak left as a second name of shortmsg.dat, "
            << (persistent ? "from " : "only ") << MemorySystem::CallName(kind) << " #" << n << ": "
            << failed;
        EXPECT_EQ(CheckFailedRun(path, old_board, new_board, fs_.Tree(), failed,
                                 persistent && kind == Call::kAny, code),
                  "")
            << (persistent ? "from " : "only ") << MemorySystem::CallName(kind) << " #" << n << ": "
            << failed;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, WritePaths, ::testing::ValuesIn(kWritePaths),
                         [](const auto& test) { return std::string(test.param.name); });

// SMPACK beside a host that appends one entry to shortmsg.dat, by name and
// without regard to locks, just before any one call of the pack: the entry
// ends up in shortmsg.dat, once, after the kept entries, and the note stays
// last unless the host wrote after it.
class PackBesideHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RunInProcess(); }
  static void TearDownTestSuite() { EndInProcess(); }
  void SetUp() override { before_ = files::InstallSystem(&fs_); }
  void TearDown() override {
    fs_.SetBeforeCall(nullptr);
    files::InstallSystem(before_);
  }
  MemorySystem fs_;

 private:
  files::System* before_ = nullptr;
};

TEST_F(PackBesideHost, AnEntryAppendedBeforeAnyCallIsKept) {
  const std::string host_entry = Record(shortmsgpack::kShortMsgRecSize, 'h', 99);
  ShortMsgBoard(fs_);
  const std::vector<std::string> kept = LiveEntries(fs_.ReadFile("shortmsg.dat").value());
  fs_.ResetCounts();
  ASSERT_EQ(SmpackPack(), 0);
  const long calls = fs_.Calls(Call::kAny);
  for (long n = 1; n <= calls; ++n) {
    fs_.Clear();
    ShortMsgBoard(fs_);
    fs_.ResetCounts();
    fs_.SetBeforeCall([&, n](Call) {
      if (fs_.Calls(Call::kAny) == n) fs_.AppendFile("shortmsg.dat", host_entry);
    });
    const int code = SmpackPack();
    fs_.SetBeforeCall(nullptr);
    ASSERT_EQ(code, 0) << "host wrote before call " << n;
    const std::vector<std::string> now = LiveEntries(fs_.ReadFile("shortmsg.dat").value_or(""));
    std::vector<std::string> want = kept;
    want.push_back(host_entry);
    ASSERT_GE(now.size(), want.size()) << "host wrote before call " << n;
    if (now.back() == host_entry) {
      // The host wrote once the pack was done: the kept entries, the note,
      // then the host's entry.
      EXPECT_EQ(std::vector<std::string>(now.begin(), now.end() - 2), kept) << "call " << n;
    } else {
      // The note comes last.
      EXPECT_EQ(std::vector<std::string>(now.begin(), now.end() - 1), want) << "call " << n;
    }
  }
}

// An entry the host is still writing when the pack starts (its first part
// already in the file, the rest a moment later) is waited for and packed
// like any other, not taken for a damaged file. The rest arrives 1 ms into
// the pack's wait by the file system's own clock, so the outcome does not
// hang on how busy the machine is.
TEST_F(PackBesideHost, EntryStillBeingWrittenIsWaitedFor) {
  using smpacktest::Note;
  using smpacktest::Packed;
  using smpacktest::Removed;
  const std::string data = smpacktest::DataFile({1, 0, 2, 0, 3});
  const std::string late = smpacktest::Entry(77, 77);
  for (const std::size_t first : {std::size_t{1}, std::size_t{100}, smpacktest::kEntrySize - 1}) {
    SCOPED_TRACE("first part " + std::to_string(first) + " bytes");
    fs_.Clear();
    fs_.WriteFile("shortmsg.dat", data + late.substr(0, first));
    const std::int64_t start = fs_.MonotonicNs();
    bool rest_written = false;
    fs_.SetBeforeCall([&](Call) {
      if (!rest_written && fs_.MonotonicNs() - start >= 1000000) {
        fs_.AppendFile("shortmsg.dat", late.substr(first));
        rest_written = true;
      }
    });
    const int code = SmpackPack();
    fs_.SetBeforeCall(nullptr);
    EXPECT_TRUE(rest_written);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fs_.Tree(), (Tree{{"shortmsg.dat", Packed(data) + late + Note(Removed(data))},
                                {"shortmsg.bak", data + late}}));
  }
}

}  // namespace
