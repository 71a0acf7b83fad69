// Every write path of every program, failed at each of its file calls in
// turn: a clean run over a small board in memory counts the calls of each
// kind, then for every kind and every N the Nth call fails with a DOS error.
// The program must end with that error, and the board must be in a state
// the failure allows: each file old or new (never half written), no stray
// temporary, no entry of the short-message file lost.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "configviewer/configviewer.h"
#include "console/console.h"
#include "files/memory_system.h"
#include "files/record.h"
#include "fuzz/support/inprocess.h"
#include "lastcaller/lastcaller.h"
#include "shortmsgpack/shortmsgpack.h"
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
  namespace ub = userbrowser;
  ub::UserFile = files::File();
  ub::TotalUsers = ub::MaleUsers = ub::FemaleUsers = -1;
  return fuzzsupport::RunProgram("A|B|]|E|A|h|Q|Y|Q|Q", [] { ub::Run(); });
}

// CFGVIEW: the board's name and menu path set and saved; bytes after the
// record stay.
void ConfigBoard(MemorySystem& fs) {
  fs.WriteFile("Config.tg", Record(configviewer::kConfigRecSize + 9, 'c', 3));
}
int CfgviewSave() {
  configviewer::Config = {};
  configviewer::MenuChoice = '\0';
  return fuzzsupport::RunProgram("A|\\r|B|\\r|A|New Name\\r|B|MENUS\\r|C|Y|Q",
                                 [] { configviewer::Run(); });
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
  lastcaller::LastCaller = {};
  lastcaller::CallTime = {};
  return fuzzsupport::RunProgram("", [] {
    lastcaller::BulletinName = "laston";
    lastcaller::ReadLastCaller();
    lastcaller::WriteBulletin();
    lastcaller::ShowClosingMessage();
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
  votebulletins::VoteTable = {};
  return fuzzsupport::RunProgram("", [] { votebulletins::Run(); });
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
  const std::vector<std::string> want = LiveEntries(old);
  auto dat = after.find("shortmsg.dat");
  if (dat != after.end()) {
    std::vector<std::string> now = LiveEntries(dat->second);
    if (now.size() > want.size()) now.resize(want.size());  // the note
    if (now == want) return "";
  }
  auto bak = after.find("shortmsg.bak");
  if (bak != after.end() && bak->second == old) return "";
  return "live entries lost";
}

const WritePath kWritePaths[] = {
    {"UserviewSave", UsersBoard, UserviewSave},
    {"CfgviewSave", ConfigBoard, CfgviewSave, FieldsOldOrNew},
    {"CallbulBulletin", LastonBoard, CallbulBulletin},
    {"VotebulBulletins", VotingBoard, VotebulBulletins},
    {"SmpackPack", ShortMsgBoard, SmpackPack, NoEntryLost},
};

class WritePaths : public ::testing::TestWithParam<WritePath> {
 protected:
  static void SetUpTestSuite() {
    ::setenv("SYSOPKIT_CLOCK", "2000-01-01 00:00:00", 1);
    console::SetExitHook([](int code) { throw fuzzsupport::ProgramExit{code}; });
    console::SetExitCleanup(files::RemoveTemporaries);
  }
  static void TearDownTestSuite() {
    console::SetExitHook(nullptr);
    console::SetExitCleanup(nullptr);
  }
  void SetUp() override {
    before_ = files::InstallSystem(&fs_);
    files::SetLockWait(20);
  }
  void TearDown() override {
    userbrowser::UserFile = files::File();
    files::InstallSystem(before_);
    files::SetLockWait(3000);
  }

  // A fresh board; returns its files.
  Tree Board() {
    userbrowser::UserFile = files::File();  // a file a failed run left open
    fs_.Clear();
    GetParam().board(fs_);
    return fs_.Tree();
  }

  MemorySystem fs_;

 private:
  files::System* before_ = nullptr;
};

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

  for (const auto& [kind, count] : counts) {
    for (long n = 1; n <= count; ++n) {
      Board();
      fs_.FailCall(kind, n, kInjected);
      const int code = path.run();
      const std::string failed = fs_.FailedCall();
      SCOPED_TRACE(std::string(MemorySystem::CallName(kind)) + " #" + std::to_string(n) + ": " +
                   failed);
      fs_.ResetCounts();
      const Tree after = fs_.Tree();
      // Failures that change nothing a reader could see: a regular file
      // that stays non-blocking, a lock that closing the file ends anyway,
      // and the directory's close after its flush.
      if (code == 0 && (failed == "close ." || failed.rfind("flags ", 0) == 0 ||
                        failed.rfind("unlock ", 0) == 0)) {
        EXPECT_EQ(after, new_board);
        continue;
      }
      if (failed.rfind("list ", 0) == 0 && (code == 0 || code == files::kFileNotFound)) {
        // An unreadable directory: the name is looked up as spelled, so a
        // name spelled otherwise is missing (2), or is written as a new
        // file beside the old one. The old files stay old or new.
        for (const auto& [name, bytes] : old_board) {
          const auto now = after.find(name);
          const auto will = new_board.find(name);
          EXPECT_TRUE(now != after.end() && (now->second == bytes || (will != new_board.end() &&
                                                                      now->second == will->second)))
              << name;
        }
        continue;
      }
      EXPECT_EQ(code, kInjected);
      for (const auto& [name, bytes] : after) {
        const auto was = old_board.find(name);
        const auto will = new_board.find(name);
        const bool old_or_new = (was != old_board.end() && was->second == bytes) ||
                                (will != new_board.end() && will->second == bytes);
        // A path with its own rule checks its working files by that rule;
        // the packer's backup must still be old or new.
        EXPECT_TRUE(old_or_new || (path.allowed && name != "shortmsg.bak"))
            << name << " is neither old nor new (" << bytes.size() << " bytes)";
      }
      for (const auto& [name, bytes] : old_board) {
        EXPECT_TRUE(after.count(name) || !new_board.count(name) || path.allowed)
            << name << " is gone";
      }
      if (path.allowed) {
        EXPECT_EQ(path.allowed(old_board, new_board, after), "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, WritePaths, ::testing::ValuesIn(kWritePaths),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
