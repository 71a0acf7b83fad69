// The users.dat layer in-process: the status-flag save leaves every other
// byte of the record as it is on disk now, not as it was read, so another
// node's changes to the same record survive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "console/console.h"
#include "files/doserror.h"
#include "files/locks.h"
#include "tests/support/lockholder.h"
#include "tests/support/run.h"
#include "userbrowser/userbrowser.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace ub = userbrowser;

// Runs the test body in `dir` as the current directory, where the program
// finds users.dat, and goes back afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) old_ = buf;
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~InDirectory() {
    if (!old_.empty()) {
      EXPECT_EQ(::chdir(old_.c_str()), 0);
    }
  }

 private:
  std::string old_;
};

std::string Pattern(std::size_t records) {
  std::string s(records * ub::kUserRecSize, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i % 253);
  return s;
}

TEST(UserFile, SaveWritesOnlyTheFlagByteOverChangesMadeSinceTheRead) {
  TempDir dir;
  InDirectory in(dir.path());
  WriteFile(dir / "users.dat", Pattern(3));

  ub::UserViewState s;
  ub::CountUsers(s);
  EXPECT_EQ(s.TotalUsers, 3);
  ub::OpenUserFile(s);
  ub::ReadUserRecord(s, 1);
  const std::size_t flag_at = ub::kUserRecSize + ub::kStatusFlagsOffset;
  const std::uint8_t before = static_cast<std::uint8_t>(Pattern(3)[flag_at]);
  EXPECT_EQ(ub::StatusFlags(s.CurrentUser), before);

  // Another node rewrites record 1 (every byte but the flags) meanwhile.
  std::string changed = Pattern(3);
  for (std::size_t i = ub::kUserRecSize; i < 2 * ub::kUserRecSize; ++i)
    if (i != flag_at) changed[i] = 'z';
  int fd = ::open((dir / "users.dat").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, changed.data() + ub::kUserRecSize, ub::kUserRecSize,
                     static_cast<off_t>(ub::kUserRecSize)),
            static_cast<ssize_t>(ub::kUserRecSize));
  ::close(fd);

  s.CurrentUser[ub::kStatusFlagsOffset] ^= ub::TrappingToSeparateFile;
  ub::WriteUserRecord(s, 1);
  ub::CloseUserFile(s);

  changed[flag_at] = static_cast<char>(before ^ ub::TrappingToSeparateFile);
  EXPECT_EQ(ReadFile(dir / "users.dat"), changed);
}

// Runs `body` in a child process on the headless console, as a program run
// of its own: a run-time error ends it with its number. Returns the exit
// code (0 when `body` returns).
int InChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    console::InitHeadless("");
    body();
    std::fflush(nullptr);
    ::_exit(0);
  }
  int status = -1;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Another process (the host on another node) writes `bytes` at `offset` of
// the file by name, or cuts the file to `offset` bytes when `bytes` is empty.
void HostChanges(const std::string& path, off_t offset, const std::string& bytes) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_WRONLY);
    bool ok = fd >= 0 && (bytes.empty() ? ::ftruncate(fd, offset) == 0
                                        : ::pwrite(fd, bytes.data(), bytes.size(), offset) ==
                                              static_cast<ssize_t>(bytes.size()));
    ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(status, 0);
}

// The host changes the flag byte of the record in the editor after it was
// read: the save flips the bits the sysop toggled in the byte as it is now,
// so the host's bits survive, whichever they are.
TEST(UserFile, SaveKeepsTheHostsFlagBitsAndFlipsOnlyTheToggledOnes) {
  struct Case {
    const char* what;
    std::uint8_t loaded, host, toggled, saved;
  };
  const Case cases[] = {
      {"host sets another bit", 0x11, 0x13, ub::TrappingToSeparateFile, 0x1B},
      {"host clears another bit", 0x11, 0x01, ub::UserLockedOut, 0x00},
      {"sysop toggles two, host one more", 0x00, 0x80, 0x06, 0x86},
      {"sysop toggled twice: host's byte as it is", 0x11, 0x55, 0x00, 0x55},
      {"host set the very bit the sysop sets: the toggle flips it back", 0x00, 0x01,
       ub::UserLockedOut, 0x00},
      {"no other writer", 0x21, 0x21, ub::AlertSysopOnLogon, 0xA1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    InDirectory in(dir.path());
    std::string file = Pattern(3);
    const std::size_t flag_at = ub::kUserRecSize + ub::kStatusFlagsOffset;
    file[flag_at] = static_cast<char>(c.loaded);
    WriteFile(dir / "users.dat", file);
    const int code = InChild([&] {
      ub::UserViewState s;
      ub::CountUsers(s);
      ub::OpenUserFile(s);
      ub::ReadUserRecord(s, 1);
      HostChanges(dir / "users.dat", static_cast<off_t>(flag_at),
                  std::string(1, static_cast<char>(c.host)));
      s.CurrentUser[ub::kStatusFlagsOffset] ^= c.toggled;
      ub::WriteUserRecord(s, 1);
      ub::CloseUserFile(s);
    });
    EXPECT_EQ(code, 0);
    file[flag_at] = static_cast<char>(c.saved);
    EXPECT_EQ(ReadFile(dir / "users.dat"), file);
  }
}

// A record that is no longer there whole when the save comes (the host cut
// the file) fails with 100 and writes nothing: no hole, no partial record.
TEST(UserFile, SaveIntoAShortenedFileFailsWith100AndWritesNothing) {
  for (std::size_t cut : {2 * ub::kUserRecSize, ub::kUserRecSize + ub::kStatusFlagsOffset + 1,
                          ub::kUserRecSize + 10, std::size_t{0}}) {
    SCOPED_TRACE(cut);
    TempDir dir;
    InDirectory in(dir.path());
    WriteFile(dir / "users.dat", Pattern(3));
    const int code = InChild([&] {
      ub::UserViewState s;
      ub::CountUsers(s);
      ub::OpenUserFile(s);
      ub::ReadUserRecord(s, 2);
      HostChanges(dir / "users.dat", static_cast<off_t>(cut), "");
      s.CurrentUser[ub::kStatusFlagsOffset] ^= ub::UserDeleted;
      ub::WriteUserRecord(s, 2);
    });
    EXPECT_EQ(code, files::kDiskReadError);
    EXPECT_EQ(ReadFile(dir / "users.dat"), Pattern(3).substr(0, cut));
  }
}

// A lock another process holds on the flag byte past the wait fails the
// save with 33, writing nothing; a lock on other bytes does not stand in
// the way. Both kinds of lock count: open-file-description locks and the
// classic record locks other programs take.
TEST(UserFile, FlagByteLockedElsewhereFailsWith33AndWritesNothing) {
  struct Case {
    const char* what;
    int command;
    off_t start, length;
    int code;
  };
  const off_t flag_at = static_cast<off_t>(ub::kUserRecSize + ub::kStatusFlagsOffset);
  const Case cases[] = {
      {"classic lock on the byte", F_SETLK, flag_at, 1, files::kLockViolation},
      {"open-file lock on the record", F_OFD_SETLK, static_cast<off_t>(ub::kUserRecSize),
       static_cast<off_t>(ub::kUserRecSize), files::kLockViolation},
      {"classic lock on the whole file", F_SETLK, 0, 0, files::kLockViolation},
      {"lock on the byte before", F_SETLK, flag_at - 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    InDirectory in(dir.path());
    WriteFile(dir / "users.dat", Pattern(3));
    testsupport::LockHolder holder("users.dat", c.command, c.start, c.length);
    ASSERT_TRUE(holder.holding());
    const int code = InChild([] {
      files::SetLockWait(30);
      ub::UserViewState s;
      ub::CountUsers(s);
      ub::OpenUserFile(s);
      ub::ReadUserRecord(s, 1);
      s.CurrentUser[ub::kStatusFlagsOffset] ^= ub::UserDeleted;
      ub::WriteUserRecord(s, 1);
    });
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(code, c.code);
    std::string expected = Pattern(3);
    if (c.code == 0) expected[static_cast<std::size_t>(flag_at)] ^= ub::UserDeleted;
    EXPECT_EQ(ReadFile(dir / "users.dat"), expected);
  }
}

// The summary's counting pass reads with a buffer of its own: the record
// the browser holds stays as it was read.
TEST(UserFile, CountingLeavesTheCurrentUserAlone) {
  TempDir dir;
  InDirectory in(dir.path());
  WriteFile(dir / "users.dat", Pattern(3));
  ub::UserViewState s;
  ub::CountUsers(s);
  ub::OpenUserFile(s);
  ub::ReadUserRecord(s, 0);
  ub::CloseUserFile(s);
  const ub::UserRec first = s.CurrentUser;
  ub::CountUsers(s);  // reads the last record last
  EXPECT_EQ(s.CurrentUser, first);
  EXPECT_EQ(s.TotalUsers, 3);
}

TEST(UserFile, FormatPercentTakesTwelveDigitsThenRoundsHalfUp) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{0.0, "0.00"},
                        {100.0, "100.00"},
                        {3.125, "3.13"},
                        {0.125, "0.13"},
                        {0.005, "0.01"},
                        {0.004999999999999, "0.01"},
                        {0.00499999999, "0.00"},
                        {99.995, "100.00"},
                        {9.995, "10.00"},
                        {1.0 / 3 * 100, "33.33"},
                        {2.0 / 3 * 100, "66.67"},
                        {1e-300, "0.00"},
                        {12345.678, "12345.68"},
                        {1e15, "1000000000000000.00"},
                        {-3.125, "-3.13"},
                        {-0.001, "0.00"}}) {
    EXPECT_EQ(ub::FormatPercent(c.value), c.text) << c.value;
  }
}

}  // namespace
