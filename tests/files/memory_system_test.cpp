// The file layer over the in-memory file system: its rules for hostile
// names hold there as on disk, every call can be failed with a DOS error
// that comes back to the caller unchanged, and a replaced file failed at any
// call is old or new, never half written.
#include "files/memory_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/locks.h"
#include "files/names.h"
#include "files/replacement.h"
#include "files/textio.h"

namespace files {
namespace {

using Call = MemorySystem::Call;

// An error no rule of the layer produces, so a result equal to it came
// from the failed call.
constexpr int kInjected = 29;

// Puts fs_ in place of the system the file layer calls, so a test sets up and inspects files
// through fs_ while the code under test goes through File, TextWriter, Rename and the like.
class MemoryFiles : public ::testing::Test {
 protected:
  void SetUp() override { before_ = InstallSystem(&fs_); }
  void TearDown() override {
    // The earlier system goes back before fs_ is destroyed, so the layer is not left with a
    // pointer to a dead object. The lock wait is not held in fs_, so a test that shortens it would
    // otherwise change the tests after it.
    InstallSystem(before_);
    SetLockWait(3000);
  }
  MemorySystem fs_;

 private:
  System* before_ = nullptr;
};

TEST_F(MemoryFiles, HostileNamesAreRefusedAndLeftAsTheyAre) {
  enum Op { kOpenRead, kOpenReadWrite, kCreate, kReplace };
  struct Case {
    const char* name;
    void (*make)(MemorySystem&);
    Op op;
    int want;
  };
  const auto link_out = [](MemorySystem& fs) { fs.MakeSymlink("board/users.dat", "/etc/passwd"); };
  const auto dangling = [](MemorySystem& fs) { fs.MakeSymlink("board/users.dat", "nowhere"); };
  const auto hard = [](MemorySystem& fs) { fs.MakeHardLink("etc/passwd", "board/users.dat"); };
  const auto fifo = [](MemorySystem& fs) { fs.MakeFifo("board/users.dat"); };
  const auto dir = [](MemorySystem& fs) { fs.MakeDirectory("board/users.dat"); };
  const auto ro = [](MemorySystem& fs) { fs.WriteFile("board/users.dat", "old", 0444); };
  const std::vector<Case> cases = {
      {"link out, read", link_out, kOpenRead, kOk},  // reading may follow
      {"link out, rewrite", link_out, kOpenReadWrite, kAccessDenied},
      {"link out, create", link_out, kCreate, kAccessDenied},
      {"link out, replace", link_out, kReplace, kAccessDenied},
      {"dangling link, read", dangling, kOpenRead, kFileNotFound},
      {"dangling link, create", dangling, kCreate, kAccessDenied},
      {"dangling link, replace", dangling, kReplace, kAccessDenied},
      {"hard link, rewrite", hard, kOpenReadWrite, kAccessDenied},
      {"hard link, create", hard, kCreate, kAccessDenied},
      {"hard link, replace", hard, kReplace, kAccessDenied},
      {"fifo, read", fifo, kOpenRead, kFileNotFound},
      {"fifo, rewrite", fifo, kOpenReadWrite, kFileNotFound},
      {"fifo, replace", fifo, kReplace, kAccessDenied},
      {"directory, read", dir, kOpenRead, kAccessDenied},
      {"directory, create", dir, kCreate, kAccessDenied},
      {"directory, replace", dir, kReplace, kAccessDenied},
      {"read-only, rewrite", ro, kOpenReadWrite, kAccessDenied},
      {"read-only, replace", ro, kReplace, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs_.Clear();
    fs_.WriteFile("etc/passwd", "root:x:0:0");
    fs_.MakeDirectory("board");
    c.make(fs_);
    const auto before = fs_.Tree();
    File f;
    Replacement r;
    int got = 0;
    switch (c.op) {
      case kOpenRead:
        got = f.OpenRead("/BOARD/USERS.DAT");
        break;
      case kOpenReadWrite:
        got = f.OpenReadWrite("/board/Users.Dat");
        break;
      case kCreate:
        got = f.CreateInPlace("/board/users.dat");
        break;
      case kReplace:
        got = r.Begin("/board/users.dat", &f);
        break;
    }
    EXPECT_EQ(got, c.want);
    f.Close();
    EXPECT_EQ(fs_.Tree(), before);
  }
}

TEST_F(MemoryFiles, AFailedCallGivesItsErrorToTheCaller) {
  struct Case {
    Call kind;
    int (*op)();
  };
  const std::vector<Case> cases = {
      {Call::kOpen, [] { return File().OpenRead("data.dat"); }},
      {Call::kStat, [] { return File().OpenReadWrite("data.dat"); }},
      {Call::kFlags, [] { return File().OpenRead("data.dat"); }},
      {Call::kRead,
       [] {
         File f;
         char b[4];
         if (int e = f.OpenRead("data.dat")) return e;
         return f.Read(b, 4);
       }},
      {Call::kSeek,
       [] {
         File f;
         char b[2];
         if (int e = f.OpenRead("data.dat")) return e;
         return f.ReadRecord(1, b, 2);
       }},
      {Call::kWrite,
       [] {
         File f;
         if (int e = f.OpenReadWrite("data.dat")) return e;
         return f.Write("x", 1);
       }},
      {Call::kTruncate, [] { return File().CreateInPlace("data.dat"); }},
      {Call::kSync,
       [] {
         File f;
         if (int e = f.OpenReadWrite("data.dat")) return e;
         return f.Sync();
       }},
      {Call::kClose,
       [] {
         File f;
         if (int e = f.OpenRead("data.dat")) return e;
         return f.Close();
       }},
      {Call::kLock,
       [] {
         File f;
         if (int e = f.OpenReadWrite("data.dat")) return e;
         return f.Lock(0, 0, File::LockKind::kExclusive);
       }},
      {Call::kOwner,
       [] {
         File a, b;
         if (int e = a.OpenRead("data.dat")) return e;
         if (int e = b.CreateExclusive("new.dat")) return e;
         return b.CopyOwnerAndMode(a);
       }},
      {Call::kRename, [] { return Rename("data.dat", "new.dat"); }},
      {Call::kRename, [] { return RenameReplacing("data.dat", "other.dat"); }},
      {Call::kLink, [] { return LinkNoReplace("data.dat", "new.dat"); }},
      {Call::kUnlink, [] { return Erase("data.dat"); }},
      {Call::kUnlink, [] { return RemoveAny("data.dat"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MemorySystem::CallName(c.kind)));
    fs_.Clear();
    fs_.WriteFile("data.dat", "abcd");
    fs_.WriteFile("other.dat", "other");
    fs_.FailCall(c.kind, 1, kInjected);
    EXPECT_EQ(c.op(), kInjected);
    EXPECT_NE(fs_.FailedCall(), "");
    EXPECT_EQ(fs_.ReadFile("data.dat"), "abcd");
  }
}

// A failed listing still finds the name spelled as it is on disk, so only
// another spelling is missing then.
TEST_F(MemoryFiles, AnUnreadableDirectoryStillFindsTheExactName) {
  fs_.WriteFile("Data.dat", "abcd");
  fs_.FailCall(Call::kList, 1, kInjected, true);
  EXPECT_EQ(File().OpenRead("Data.dat"), kOk);
  // The listing's own error is not passed on; the caller sees a missing file instead of kInjected.
  EXPECT_EQ(File().OpenRead("data.dat"), kFileNotFound);
}

// Failures that may pass unseen in any replacement: the listing (the exact
// name is looked up instead) and the directory's close (its flush has told).
bool UnseenInAnyReplacement(const std::string& call) {
  return call == "list ." || call == "close .";
}

// Every call `write` makes to replace LASTON.MSG, failed in turn: the
// target is the old file or the whole new one, no temporary stays behind,
// no file is left open, and the result is the failed call's error unless
// `may_pass_unseen` says the call's failure may pass.
void ExpectOldOrNewAtEveryFailure(MemorySystem& fs, const std::function<int()>& write,
                                  const std::string& old_text, const std::string& new_text,
                                  bool (*may_pass_unseen)(const std::string&)) {
  fs.WriteFile("LASTON.MSG", old_text);
  fs.ResetCounts();
  ASSERT_EQ(write(), kOk);
  const long calls = fs.Calls(Call::kAny);
  ASSERT_GT(calls, 5);
  for (long n = 1; n <= calls; ++n) {
    fs.Clear();
    fs.WriteFile("LASTON.MSG", old_text);
    fs.FailCall(Call::kAny, n, kInjected);
    const int got = write();
    SCOPED_TRACE(fs.FailedCall());
    const auto tree = fs.Tree();
    ASSERT_EQ(tree.size(), 1u) << "a temporary was left behind";
    EXPECT_EQ(fs.OpenFiles(), 0u);
    const std::string& now = tree.begin()->second;
    if (got == kOk) {
      EXPECT_TRUE(may_pass_unseen(fs.FailedCall()));
      EXPECT_EQ(now, new_text);
    } else {
      EXPECT_EQ(got, kInjected);
      EXPECT_TRUE(now == old_text || now == new_text);
    }
  }
}

TEST_F(MemoryFiles, AReplacementFailedAtAnyCallIsOldOrNew) {
  const std::string old_text = "old bulletin\r\n";
  const std::string new_text = std::string(70000, 'n') + "\r\n";
  ExpectOldOrNewAtEveryFailure(
      fs_,
      [&] {
        TextWriter w;
        if (int e = w.Create("LASTON.MSG")) return e;
        if (int e = w.Write(new_text.substr(0, new_text.size() - 2))) return e;
        if (int e = w.WriteLine("")) return e;
        return w.Close();
      },
      old_text, new_text, UnseenInAnyReplacement);
}

// A long result lets the old file's cached pages go as it is written, and
// starts its own on their way to disk: hints that change neither file and
// hold nothing open once the replacement is committed or abandoned.
TEST_F(MemoryFiles, HintsOnTheWayLeaveTheReplacementOldOrNew) {
  const std::string old_text(5000, 'o');
  const std::string new_text(9000, 'n');
  ExpectOldOrNewAtEveryFailure(
      fs_,
      [&] {
        Replacement r;
        File f;
        if (int e = r.Begin("LASTON.MSG", &f)) return e;
        for (std::size_t at = 0; at < new_text.size(); at += 3000) {
          r.ForgetTargetCache(static_cast<std::int64_t>(at), 3000);
          if (int e = f.Write(new_text.data() + at, 3000)) {
            r.Abandon(&f);
            return e;
          }
          f.StartWriteback(static_cast<std::int64_t>(at), 3000);
        }
        return r.Commit(&f);
      },
      old_text, new_text,
      [](const std::string& call) {
        // Besides: every call on the old file, opened for its hint, and the
        // new file's start on the way to disk (its real flush at the commit
        // fails the commit).
        return UnseenInAnyReplacement(call) || call.ends_with(" LASTON.MSG") ||
               call.starts_with("sync .LASTON.MSG.sysopkit-");
      });
}

TEST_F(MemoryFiles, ALockHeldByAnotherOpenFileIsWaitedForThenRefused) {
  // Keeps the two refusals below quick, as each is given only after the wait has run out.
  SetLockWait(20);
  fs_.WriteFile("users.dat", std::string(100, 'u'));
  File host, tool;
  ASSERT_EQ(host.OpenReadWrite("users.dat"), kOk);
  ASSERT_EQ(tool.OpenReadWrite("users.dat"), kOk);
  // Covers bytes 10 to 19, so byte 19 is refused to tool even for a shared lock, while 20 is the
  // first free one.
  ASSERT_EQ(host.Lock(10, 10, File::LockKind::kExclusive), kOk);
  EXPECT_EQ(tool.Lock(19, 1, File::LockKind::kShared), kLockViolation);
  EXPECT_EQ(tool.Lock(20, 0, File::LockKind::kExclusive), kOk);  // beside it
  // Frees bytes 10 to 14 only; 15 to 19 stay held, which the next two requests check from both
  // sides of the split.
  ASSERT_EQ(host.Unlock(10, 5), kOk);
  EXPECT_EQ(tool.Lock(10, 5, File::LockKind::kExclusive), kOk);
  EXPECT_EQ(tool.Lock(15, 1, File::LockKind::kExclusive), kLockViolation);
  ASSERT_EQ(host.Close(), kOk);  // closing ends its locks
  EXPECT_EQ(tool.Lock(0, 0, File::LockKind::kExclusive), kOk);
}

TEST_F(MemoryFiles, RenameWithoutNoReplaceFallsBackToALink) {
  fs_.SetRenameNoReplace(false);
  fs_.WriteFile("shortmsg.new", "packed");
  fs_.WriteFile("shortmsg.bak", "backup");
  // The target matches shortmsg.bak in another case, so the name counts as taken and the backup is
  // not overwritten.
  EXPECT_EQ(Rename("shortmsg.new", "SHORTMSG.BAK"), kAccessDenied);
  ASSERT_EQ(Rename("shortmsg.new", "shortmsg.dat"), kOk);
  const std::map<std::string, std::string> want = {{"shortmsg.bak", "backup"},
                                                   {"shortmsg.dat", "packed"}};
  EXPECT_EQ(fs_.Tree(), want);
  // One link left shows that the old name was removed after the new one was linked.
  EXPECT_EQ(fs_.Status("shortmsg.dat")->nlink, 1u);
  fs_.SetHardLinks(false);
  bool no_links = false;
  // shortmsg.old does not exist, so the refusal comes from the lack of hard links. The error is
  // the same as for a taken name; no_links is what tells the two apart.
  EXPECT_EQ(LinkNoReplace("shortmsg.dat", "shortmsg.old", &no_links), kAccessDenied);
  EXPECT_TRUE(no_links);
}

TEST_F(MemoryFiles, AReplacedFileKeepsOwnerAndMode) {
  fs_.WriteFile("VoteA.msg", "old", 0640);
  fs_.SetOwner("VoteA.msg", 1000, 100);
  TextWriter w;
  // Another spelling of the existing name: the new text must end up in VoteA.msg, with that file's
  // owner and mode.
  ASSERT_EQ(w.Create("votea.msg"), kOk);
  ASSERT_EQ(w.WriteLine("new"), kOk);
  ASSERT_EQ(w.Close(), kOk);
  const auto st = fs_.Status("VoteA.msg");
  ASSERT_TRUE(st);
  // The mask drops the file type bits and leaves the permission bits to compare.
  EXPECT_EQ(st->mode & 07777, 0640u);
  EXPECT_EQ(st->uid, 1000u);
  EXPECT_EQ(st->gid, 100u);
  EXPECT_EQ(fs_.ReadFile("VoteA.msg"), "new\r\n");
}

// Temporaries an interrupted run left: recognised by name and by a lock
// nobody holds, removed by the next replacement in their directory; one a
// writer is at work on, or a file that only looks alike, stays.
TEST_F(MemoryFiles, StaleTemporariesGoAndTheirWritersAreLeftAlone) {
  fs_.WriteFile("text/.laston.msg.sysopkit-AbC123", "left by a killed run");
  fs_.WriteFile("text/.laston.msg.XyZ789", "someone else's");
  fs_.WriteFile("text/.notes.sysopkit-12345", "not six characters");
  fs_.WriteFile("text/laston.msg", "old");
  EXPECT_TRUE(IsTemporaryName(".laston.msg.sysopkit-AbC123"));
  EXPECT_FALSE(IsTemporaryName(".laston.msg.XyZ789"));
  EXPECT_FALSE(IsTemporaryName(".notes.sysopkit-12345"));
  EXPECT_FALSE(IsTemporaryName("laston.msg.sysopkit-AbC123"));  // not hidden
  EXPECT_TRUE(IsStaleTemporary("text", ".laston.msg.sysopkit-AbC123"));
  EXPECT_FALSE(IsStaleTemporary("TEXT", ".laston.msg.XyZ789"));

  std::vector<std::string> notices;
  static std::vector<std::string>* seen;
  seen = &notices;
  SetNotice([](std::string_view line) { seen->emplace_back(line); });
  // A writer at work, its temporary locked: the stale one went when it
  // began, its own stays.
  TextWriter busy;
  ASSERT_EQ(busy.Create("text/VoteA.msg"), kOk);
  std::string busy_name;
  for (const auto& [path, bytes] : fs_.Tree())
    if (path.find(".VoteA.msg.sysopkit-") != std::string::npos) busy_name = path;
  ASSERT_FALSE(busy_name.empty());
  EXPECT_FALSE(IsStaleTemporary("text", busy_name.substr(busy_name.rfind('/') + 1)));

  TextWriter w;
  ASSERT_EQ(w.Create("text\\laston.msg"), kOk);
  ASSERT_EQ(w.WriteLine("new"), kOk);
  ASSERT_EQ(w.Close(), kOk);
  SetNotice(nullptr);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("/.laston.msg.sysopkit-AbC123, left by an interrupted run"),
            std::string::npos)
      << notices[0];
  auto tree = fs_.Tree();
  EXPECT_FALSE(tree.count("text/.laston.msg.sysopkit-AbC123"));
  EXPECT_TRUE(tree.count("text/.laston.msg.XyZ789"));
  EXPECT_TRUE(tree.count("text/.notes.sysopkit-12345"));
  EXPECT_TRUE(tree.count(busy_name));
  EXPECT_EQ(tree.at("text/laston.msg"), "new\r\n");
  ASSERT_EQ(busy.Close(), kOk);
}

// Any number of replacements may be under way at once; every way out
// removes all their new files.
TEST_F(MemoryFiles, EveryUnfinishedReplacementGoesOnTheWayOut) {
  std::vector<TextWriter> writers(40);
  for (std::size_t i = 0; i < writers.size(); ++i)
    ASSERT_EQ(writers[i].Create("bulletin" + std::to_string(i) + ".msg"), kOk);
  EXPECT_EQ(fs_.Tree().size(), writers.size());
  RemoveTemporaries();
  EXPECT_TRUE(fs_.Tree().empty());
}

}  // namespace
}  // namespace files
