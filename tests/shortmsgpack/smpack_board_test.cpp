// SMPACK on a board that is not left alone: names that are links, FIFOs or
// directories, a host appending entries while the pack runs, a second packer
// at the same time, a lock the host holds, and a board owned by another
// user. Each board is a folder of the test's temporary directory; files
// "outside the board" are in that directory too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/shortmsgpack/entries.h"
#include "tests/support/run.h"

namespace {

using smpacktest::DataFile;
using smpacktest::kEntrySize;
using smpacktest::Note;
using smpacktest::Packed;
using smpacktest::Removed;
using testsupport::DirectoryContents;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

using Files = std::map<std::string, std::string>;

// A temporary directory holding the board folder and files beside it.
struct Board {
  TempDir root;
  std::string dir = root / "board";
  Board() { EXPECT_EQ(::mkdir(dir.c_str(), 0755), 0); }
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

testsupport::RunResult Smpack(const std::string& dir, int timeout_seconds = 20) {
  RunOptions o;
  o.cwd = dir;
  o.keys = "Y";
  o.timeout_seconds = timeout_seconds;
  return RunProgram(SMPACK, o);
}

bool NameExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string LastRow(const testsupport::RunResult& r) {
  if (r.snapshots.empty()) return {};
  int row = 25;
  while (row > 1 && r.last().Row(row).empty()) --row;
  return r.last().Row(row);
}

// Whether another open file holds a lock on any byte of `path`.
bool Locked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

struct HostileName {
  const char* name;
  // Puts something under `name` in the board; may write files outside it.
  std::function<void(const Board&, const std::string& name)> setup;
};

const std::string kOutside = "outside the board";

const std::vector<HostileName> kHostileNames = {
    {"symbolic link to a file outside the board",
     [](const Board& b, const std::string& name) {
       WriteFile(b.root / "outside", kOutside);
       ASSERT_EQ(::symlink((b.root / "outside").c_str(), (b / name).c_str()), 0);
     }},
    {"dangling symbolic link",
     [](const Board& b, const std::string& name) {
       ASSERT_EQ(::symlink((b.root / "missing").c_str(), (b / name).c_str()), 0);
     }},
    {"symbolic link to a device",
     [](const Board& b, const std::string& name) {
       ASSERT_EQ(::symlink("/dev/full", (b / name).c_str()), 0);
     }},
    {"hard link to users.dat",
     [](const Board& b, const std::string& name) {
       WriteFile(b / "users.dat", "the users");
       ASSERT_EQ(::link((b / "users.dat").c_str(), (b / name).c_str()), 0);
     }},
    {"hard link to a file outside the board",
     [](const Board& b, const std::string& name) {
       WriteFile(b.root / "outside", kOutside);
       ASSERT_EQ(::link((b.root / "outside").c_str(), (b / name).c_str()), 0);
     }},
    {"FIFO", [](const Board& b,
                const std::string& name) { ASSERT_EQ(::mkfifo((b / name).c_str(), 0644), 0); }},
    {"directory", [](const Board& b,
                     const std::string& name) { ASSERT_EQ(::mkdir((b / name).c_str(), 0755), 0); }},
};

void ExpectOutsideUntouched(const Board& b) {
  EXPECT_FALSE(NameExists(b.root / "missing"));
  if (NameExists(b.root / "outside")) {
    EXPECT_EQ(ReadFile(b.root / "outside"), kOutside);
  }
}

// A stale shortmsg.new that a create must not open (a link of any kind, a
// FIFO) goes before the packed file is made, never followed, and so does a
// file the create would empty; what it pointed to stays as it was. A
// read-only file or a directory cannot be created over: 5, as a DOS create
// gives, and the data file stays as it was.
TEST(SmpackHostileNames, StaleShortmsgNewIsRemovedOrStopsTheRunAsACreateWould) {
  std::vector<HostileName> cases = kHostileNames;
  cases.push_back({"read-only file", [](const Board& b, const std::string& name) {
                     WriteFile(b / name, "stale");
                     ASSERT_EQ(::chmod((b / name).c_str(), 0444), 0);
                   }});
  cases.push_back({"writable file",
                   [](const Board& b, const std::string& name) { WriteFile(b / name, "stale"); }});
  cases.push_back({"empty directory", [](const Board& b, const std::string& name) {
                     ASSERT_EQ(::mkdir((b / name).c_str(), 0755), 0);
                   }});
  const std::string data = DataFile({1, 0, 2});
  for (const std::string name : {"shortmsg.new", "SHORTMSG.NEW"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " named " + name);
      Board b;
      WriteFile(b / "shortmsg.dat", data);
      c.setup(b, name);
      const std::string kind = c.name;
      const bool refused =
          kind == "read-only file" || kind == "directory" || kind == "empty directory";
      Files want = {{"shortmsg.dat", Packed(data) + Note(Removed(data))}, {"shortmsg.bak", data}};
      if (refused) {
        want = {{"shortmsg.dat", data}};
        if (kind == "read-only file") want[name] = "stale";
      }
      if (NameExists(b / "users.dat")) want["users.dat"] = "the users";

      auto r = Smpack(b.dir);
      EXPECT_EQ(DirectoryContents(b.dir), want);
      if (refused) {
        EXPECT_EQ(r.exit_code, 5) << r.err;
        EXPECT_EQ(LastRow(r), "Runtime error 5 at create shortmsg.new.");
        EXPECT_TRUE(NameExists(b / name));
        continue;
      }
      EXPECT_EQ(r.exit_code, 0) << r.err;
      // A file an earlier pack left is the pack's own kind: it says so.
      EXPECT_EQ(r.err, kind == "writable file"
                           ? "smpack: removed the shortmsg.new an earlier pack left\n"
                           : "");
      EXPECT_FALSE(NameExists(b / "shortmsg.new"));
      EXPECT_FALSE(NameExists(b / "SHORTMSG.NEW"));
      ExpectOutsideUntouched(b);
      struct stat st;
      if (::stat((b / "users.dat").c_str(), &st) == 0) {
        EXPECT_EQ(st.st_nlink, 1u);
      }
    }
  }
}

// A data file that is not a regular file of one name is refused at once,
// before anything is made; nothing it reaches is written.
TEST(SmpackHostileNames, DataFileThatIsNotARegularFileOfOneNameIsRefused) {
  struct Case {
    const HostileName& what;
    int code;
  };
  const std::vector<Case> cases = {
      {kHostileNames[0], 5}, {kHostileNames[1], 5}, {kHostileNames[2], 5}, {kHostileNames[3], 5},
      {kHostileNames[4], 5}, {kHostileNames[5], 2}, {kHostileNames[6], 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what.name);
    Board b;
    c.what.setup(b, "shortmsg.dat");
    const Files before = DirectoryContents(b.dir);
    auto r = Smpack(b.dir, 5);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_EQ(LastRow(r), "Runtime error " + std::to_string(c.code) + " at open shortmsg.dat.");
    EXPECT_EQ(DirectoryContents(b.dir), before);
    EXPECT_FALSE(NameExists(b / "shortmsg.new"));
    EXPECT_FALSE(NameExists(b / "shortmsg.bak"));
    ExpectOutsideUntouched(b);
  }
}

// The host's way of adding a message: open by name, append one entry, close,
// every millisecond; a host that locks takes the bytes it appends first,
// waiting for them as long as need be. Entry n is for user 100000 + n, so
// every one is live and known.
class StandInHost {
 public:
  StandInHost(std::string path, bool locks) : path_(std::move(path)), locks_(locks) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~StandInHost() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::vector<std::string>& written() const { return written_; }

  static std::string EntryNumber(std::size_t n) {
    return smpacktest::Entry(static_cast<std::uint32_t>(100000 + n),
                             static_cast<unsigned>(5000 + n));
  }

 private:
  // Locks the entry after the file's end, waiting for it.
  static bool LockTheEnd(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = st.st_size;
    fl.l_len = kEntrySize;
    return ::fcntl(fd, F_OFD_SETLKW, &fl) == 0;
  }
  void Loop() {
    while (!stop_) {
      const std::string entry = EntryNumber(written_.size());
      int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0) {
        if ((!locks_ || LockTheEnd(fd)) &&
            ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size()))
          written_.push_back(entry);
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string path_;
  bool locks_;
  std::atomic<bool> stop_{false};
  std::vector<std::string> written_;
  std::thread thread_;
};

// Every entry the host appends while the pack runs ends up in shortmsg.dat,
// once, after the packed entries, with the one note among them. Entries
// that reached the old file go in in the order written, and so do those
// written to the new one; an entry that reached the old file in the moment
// of the replacement may only be carried over after the host's next ones,
// unless the host locks what it appends: then its next entry waits for the
// pack to finish, and everything is in the order written. The file is
// large enough that the host writes while the pass runs.
TEST(SmpackLiveHost, EveryEntryAppendedDuringThePackSurvives) {
  std::vector<std::uint32_t> recipients;
  for (std::uint32_t i = 0; i < 12000; ++i) recipients.push_back(i % 3 == 0 ? 0 : i + 1);
  const std::string data = DataFile(recipients);
  const std::string packed = Packed(data);
  const std::string note = Note(Removed(data));
  for (const bool locks : {false, true}) {
    for (int run = 0; run < 30; ++run) {
      SCOPED_TRACE(std::string(locks ? "a host that locks" : "a host that does not lock") +
                   ", run " + std::to_string(run));
      Board b;
      WriteFile(b / "shortmsg.dat", data);
      StandInHost host(b / "shortmsg.dat", locks);
      auto r = Smpack(b.dir);
      host.Stop();
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const std::string dat = ReadFile(b / "shortmsg.dat");
      const std::string bak = ReadFile(b / "shortmsg.bak");
      ASSERT_EQ(dat.compare(0, packed.size(), packed), 0) << "packed entries changed";
      ASSERT_EQ(bak.compare(0, data.size(), data), 0);
      ASSERT_EQ(dat.size() % kEntrySize, 0u);
      // Host entries by number: those that reached the old file (found in
      // the backup after the old data) and those written to the new one.
      std::vector<bool> in_old(host.written().size());
      for (std::size_t at = data.size(); at + kEntrySize <= bak.size(); at += kEntrySize) {
        const std::size_t n = smpacktest::Get32(bak, at) - 100000;
        ASSERT_LT(n, in_old.size()) << "an entry nobody wrote in the backup";
        in_old[n] = true;
      }
      std::string seen;  // the tail as host entry numbers, N for the note
      std::vector<std::size_t> order;
      std::size_t notes = 0;
      for (std::size_t at = packed.size(); at < dat.size(); at += kEntrySize) {
        const std::string entry = dat.substr(at, kEntrySize);
        if (entry == note) {
          ++notes;
          seen += " N";
          continue;
        }
        const std::size_t n = smpacktest::Get32(entry, 0) - 100000;
        ASSERT_LT(n, host.written().size()) << "an entry nobody wrote at " << at;
        ASSERT_EQ(entry, host.written()[n]) << "host entry " << n << " changed";
        order.push_back(n);
        seen += " " + std::to_string(n);
      }
      SCOPED_TRACE("after the packed entries:" + seen);
      EXPECT_EQ(notes, 1u);
      ASSERT_EQ(order.size(), host.written().size()) << "host entries lost or doubled";
      std::size_t next_old = 0, next_new = 0, next = 0;
      for (const std::size_t n : order) {
        std::size_t& expected = locks ? next : in_old[n] ? next_old : next_new;
        while (!locks && expected < in_old.size() && in_old[expected] != in_old[n]) ++expected;
        ASSERT_EQ(n, expected) << "host entry " << expected << " lost or moved";
        ++expected;
      }
      EXPECT_FALSE(NameExists(b / "shortmsg.new"));
    }
  }
}

// Starts smpack on the headless console, answering Y, without waiting.
pid_t StartSmpack(const std::string& dir) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    char* argv[] = {const_cast<char*>(SMPACK), nullptr};
    char console[] = "SYSOPKIT_CONSOLE=headless", keys[] = "SYSOPKIT_KEYS=Y",
         clock[] = "SYSOPKIT_CLOCK=2000-01-01 00:00:00";
    char* envp[] = {console, keys, clock, nullptr};
    ::execve(SMPACK, argv, envp);
    ::_exit(127);
  }
  return pid;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// A second packer started while one is at work stops at once with 33 and
// changes nothing; the first finishes as if alone. The first is stopped in
// the middle of its pass (holding its locks) so the second surely meets it.
TEST(SmpackTwoPackers, TheSecondStopsWithALockViolationAndChangesNothing) {
  std::vector<std::uint32_t> recipients;
  for (std::uint32_t i = 0; i < 20000; ++i) recipients.push_back(i % 4 == 0 ? 0 : i + 1);
  const std::string data = DataFile(recipients);
  bool met = false;
  for (int attempt = 0; attempt < 20 && !met; ++attempt) {
    Board b;
    WriteFile(b / "shortmsg.dat", data);
    const pid_t first = StartSmpack(b.dir);
    ASSERT_GT(first, 0);
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool exited = false;
    while (!Locked(b / "shortmsg.new")) {
      if (::waitpid(first, &status, WNOHANG) == first) {
        exited = true;
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the first packer never started";
    }
    if (!exited) {
      ::kill(first, SIGSTOP);
      // Stopped before its rename: shortmsg.new is still there and locked.
      if (Locked(b / "shortmsg.new")) {
        met = true;
        const Files before = DirectoryContents(b.dir);
        const auto started = std::chrono::steady_clock::now();
        auto second = Smpack(b.dir, 10);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(second.exit_code, 33) << second.err;
        EXPECT_EQ(LastRow(second), "Runtime error 33 at lock shortmsg.dat.");
        EXPECT_EQ(second.err, "smpack: cannot lock " + b.dir +
                                  "/shortmsg.dat: lock violation (DOS error 33)\n");
        EXPECT_EQ(DirectoryContents(b.dir), before);
      }
      ::kill(first, SIGCONT);
      ASSERT_EQ(::waitpid(first, &status, 0), first);
    }
    EXPECT_EQ(ExitCode(status), 0);
    EXPECT_EQ(DirectoryContents(b.dir), (Files{{"shortmsg.dat", Packed(data) + Note(Removed(data))},
                                               {"shortmsg.bak", data}}));
  }
  EXPECT_TRUE(met) << "the first packer always finished before it could be stopped";
}

// Two packers let loose together: one packs; the other either stops with 33
// changing nothing, or comes after the first and packs its result, which
// has nothing left to remove. Either way no kept entry is overwritten.
TEST(SmpackTwoPackers, StartedTogetherNoEntryIsOverwritten) {
  std::vector<std::uint32_t> recipients;
  for (std::uint32_t i = 0; i < 5000; ++i) recipients.push_back(i % 2 == 0 ? 0 : i + 1);
  const std::string data = DataFile(recipients);
  const std::string once = Packed(data) + Note(Removed(data));
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Board b;
    WriteFile(b / "shortmsg.dat", data);
    const pid_t one = StartSmpack(b.dir), two = StartSmpack(b.dir);
    int s1 = 0, s2 = 0;
    ASSERT_EQ(::waitpid(one, &s1, 0), one);
    ASSERT_EQ(::waitpid(two, &s2, 0), two);
    const int c1 = ExitCode(s1), c2 = ExitCode(s2);
    const std::string dat = ReadFile(b / "shortmsg.dat");
    if (c1 == 0 && c2 == 0) {
      EXPECT_EQ(dat, once + Note(0));
    } else {
      EXPECT_TRUE((c1 == 0 && c2 == 33) || (c1 == 33 && c2 == 0)) << c1 << " " << c2;
      EXPECT_EQ(dat, once);
    }
    EXPECT_EQ(ReadFile(b / "shortmsg.bak"), data);
    EXPECT_FALSE(NameExists(b / "shortmsg.new"));
  }
}

// A lock the host holds on shortmsg.dat is waited for: a short one delays
// the pack, one held for longer than the wait stops it with 33 before
// anything is made.
TEST(SmpackHostLock, IsWaitedForABoundedTime) {
  struct Case {
    const char* name;
    int hold_ms;
    int code;
  };
  const std::vector<Case> cases = {{"held for a moment", 200, 0}, {"held throughout", -1, 33}};
  const std::string data = DataFile({1, 0, 2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    WriteFile(b / "shortmsg.dat", data);
    int fd = ::open((b / "shortmsg.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kEntrySize;  // the host locks the record it writes
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    std::thread release;
    if (c.hold_ms >= 0) {
      release = std::thread([fd, ms = c.hold_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::close(fd);
      });
    }
    auto r = Smpack(b.dir);
    if (release.joinable()) {
      release.join();
    } else {
      ::close(fd);
    }
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    if (c.code == 0) {
      EXPECT_EQ(DirectoryContents(b.dir),
                (Files{{"shortmsg.dat", Packed(data) + Note(1)}, {"shortmsg.bak", data}}));
    } else {
      EXPECT_EQ(LastRow(r), "Runtime error 33 at lock shortmsg.dat.");
      EXPECT_EQ(DirectoryContents(b.dir), (Files{{"shortmsg.dat", data}}));
      EXPECT_FALSE(NameExists(b / "shortmsg.new"));
    }
  }
}

// Root packing a board that belongs to the board's user leaves the packed
// file and the backup to that user, with the board's permissions.
TEST(SmpackOwner, PackedFileAndBackupKeepOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the board to another user";
  constexpr uid_t kUid = 4321;
  constexpr gid_t kGid = 8765;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> recipients;
    mode_t mode;
  };
  const std::vector<Case> cases = {
      {"some deleted", {1, 0, 2}, 0664},
      {"every entry deleted", {0, 0}, 0660},
      {"group and others read only", {0, 5}, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    const std::string dat = b / "shortmsg.dat";
    WriteFile(dat, DataFile(c.recipients));
    ASSERT_EQ(::chown(dat.c_str(), kUid, kGid), 0);
    ASSERT_EQ(::chmod(dat.c_str(), c.mode), 0);
    auto r = Smpack(b.dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : {"shortmsg.dat", "shortmsg.bak"}) {
      SCOPED_TRACE(name);
      struct stat st;
      ASSERT_EQ(::stat((b / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kUid);
      EXPECT_EQ(st.st_gid, kGid);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
  }
}

}  // namespace

namespace {

// A board on which a pack was killed between its backup and its rename:
// shortmsg.bak is a second name of shortmsg.dat. The next pack removes that
// name, says so on standard error, and packs as on a board without it.
TEST(SmpackDoubleName, LeftByAKilledPackIsRepairedAndThePackGoesOn) {
  for (const auto& recipients :
       {std::vector<std::uint32_t>{1, 0, 2}, std::vector<std::uint32_t>{3, 4},
        std::vector<std::uint32_t>{0, 0}}) {
    const std::string data = DataFile(recipients);
    SCOPED_TRACE(std::to_string(Removed(data)) + " of " + std::to_string(recipients.size()) +
                 " deleted");
    Board b;
    WriteFile(b / "shortmsg.dat", data);
    ASSERT_EQ(::link((b / "shortmsg.dat").c_str(), (b / "shortmsg.bak").c_str()), 0);
    auto r = Smpack(b.dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "smpack: shortmsg.bak was a second name of shortmsg.dat, left by an interrupted "
              "pack; removed that name (the messages are all in shortmsg.dat)\n");
    Files want = {{"shortmsg.dat", data + Note(0)}};
    if (Removed(data) > 0)
      want = {{"shortmsg.dat", Packed(data) + Note(Removed(data))}, {"shortmsg.bak", data}};
    EXPECT_EQ(DirectoryContents(b.dir), want);
    struct stat st;
    ASSERT_EQ(::stat((b / "shortmsg.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
  }
}

// A second name under another name (a backup moved aside while it was still
// such a name) is not the pack's to remove: the data file with two names is
// refused as before, and nothing changes.
TEST(SmpackDoubleName, AnyOtherSecondNameStillStopsThePack) {
  const std::string data = DataFile({1, 0, 2});
  Board b;
  WriteFile(b / "shortmsg.dat", data);
  ASSERT_EQ(::link((b / "shortmsg.dat").c_str(), (b / "shortmsg.bak.old").c_str()), 0);
  auto r = Smpack(b.dir);
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(DirectoryContents(b.dir), (Files{{"shortmsg.dat", data}, {"shortmsg.bak.old", data}}));
}

}  // namespace
