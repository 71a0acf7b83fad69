// DOS file semantics: names without regard to case, backslash paths, error
// numbers, the read-only attribute and the rename that never replaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "files/dospath.h"
#include "files/file.h"
#include "files/locks.h"
#include "files/names.h"
#include "files/record.h"
#include "files/textio.h"
#include "tests/support/run.h"

namespace files {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Runs `body` in a child process whose files may not grow past `limit`
// bytes (a write beyond it fails as on a full disk) and returns its exit
// code.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    struct rlimit rl {
      limit, limit
    };
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(200);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs a test body inside the temporary directory, so relative DOS names
// resolve there, and goes back afterwards.
class InDir {
 public:
  explicit InDir(const std::string& dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDir() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

TEST(DosFileTest, OpensWithoutRegardToCase) {
  TempDir dir;
  InDir in(dir.path());
  mkdir("Text", 0755);
  WriteFile("CONFIG.TG", "cfg");
  WriteFile("Text/LastOn.MSG", "msg");
  const char* names[] = {"config.tg",        "Config.tg",        "CONFIG.TG",
                         "text\\laston.msg", "TEXT\\LASTON.MSG", "C:text\\laston.msg",
                         "c:TEXT/laston.MSG"};
  for (const char* n : names) {
    File f;
    EXPECT_EQ(f.OpenRead(n), kOk) << n;
  }
  EXPECT_EQ(ResolvePath("text\\laston.msg").path, "Text/LastOn.MSG");
}

TEST(DosFileTest, EverySpellingReachesTheSameFile) {
  TempDir dir;
  InDir in(dir.path());
  // Only possible on a file system that keeps case: two names differing in
  // case. A program that loads one spelling and saves another must still
  // reach the same file.
  WriteFile("config.tg", "lower");
  WriteFile("Config.tg", "mixed");
  for (const char* n : {"config.tg", "Config.tg", "CONFIG.TG"})
    EXPECT_EQ(ResolvePath(n).path, "Config.tg") << n;
}

TEST(DosFileTest, OpenFailsWithTheDosErrorOfWhatStandsUnderTheName) {
  TempDir dir;
  InDir in(dir.path());
  mkdir("sub", 0755);
  WriteFile("plain", "x");
  WriteFile("locked", "x");
  chmod("locked", 0444);
  struct Case {
    const char* name;
    bool read_write;
    int error;
  };
  const Case cases[] = {
      {"missing.dat", false, kFileNotFound},
      {"missing.dat", true, kFileNotFound},
      {"nodir\\file.dat", false, kPathNotFound},
      {"plain\\file.dat", false, kPathNotFound},  // a file where a directory is expected
      {"sub", false, kAccessDenied},              // a directory where a file is expected
      {"sub", true, kAccessDenied},
      {"locked", true, kAccessDenied},  // read-only, even for root
      {"locked", false, kOk},
      {"", false, kFileNotFound},
  };
  for (const Case& c : cases) {
    File f;
    int e = c.read_write ? f.OpenReadWrite(c.name) : f.OpenRead(c.name);
    EXPECT_EQ(e, c.error) << c.name << (c.read_write ? " rw" : " r");
  }
}

TEST(DosFileTest, CreateInPlaceEmptiesAnExistingFileInAnyCase) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("LASTON.MSG", "old contents");
  File f;
  ASSERT_EQ(f.CreateInPlace("laston.msg"), kOk);
  ASSERT_EQ(f.Write("new", 3), kOk);
  ASSERT_EQ(f.Close(), kOk);
  EXPECT_EQ(ReadFile("LASTON.MSG"), "new");
  EXPECT_FALSE(testsupport::FileExists("laston.msg"));
}

TEST(DosFileTest, CreateInPlaceRefusesReadOnlyFilesDirectoriesAndMissingPaths) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("VoteA.msg", "keep me");
  chmod("VoteA.msg", 0444);
  mkdir("adir", 0755);
  File f;
  EXPECT_EQ(f.CreateInPlace("votea.msg"), kAccessDenied);
  EXPECT_EQ(ReadFile("VoteA.msg"), "keep me");
  EXPECT_EQ(f.CreateInPlace("nodir\\x.msg"), kPathNotFound);
  EXPECT_EQ(f.CreateInPlace("adir"), kAccessDenied);
}

TEST(DosFileTest, ReadsAndWritesRecords) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("rec.dat", "AAAABBBBCC");
  File f;
  ASSERT_EQ(f.OpenReadWrite("REC.DAT"), kOk);
  char buf[4];
  ASSERT_EQ(f.ReadRecord(1, buf, 4), kOk);
  EXPECT_EQ(std::string(buf, 4), "BBBB");
  EXPECT_EQ(f.ReadRecord(2, buf, 4), kDiskReadError);  // a partial trailing record
  EXPECT_EQ(f.WriteRecord(0, "xyzw", 4), kOk);
  std::int64_t size = 0;
  ASSERT_EQ(f.Size(&size), kOk);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(f.Close(), kOk);
  EXPECT_EQ(ReadFile("rec.dat"), "xyzwBBBBCC");
}

TEST(DosFileTest, FullDiskIsAWriteError) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("users.dat", "1234");
  const int code = WithFileSizeLimit(6, [] {
    File f;
    if (f.OpenReadWrite("users.dat") != kOk || f.Seek(4) != kOk) return 1;
    return f.Write("56789", 5);  // two bytes fit, the rest does not
  });
  EXPECT_EQ(code, kDiskWriteError);
  EXPECT_EQ(ReadFile("users.dat"), "123456");
}

TEST(DosFileTest, RenameNeverReplaces) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("shortmsg.dat", "data");
  WriteFile("SHORTMSG.BAK", "old backup");
  EXPECT_EQ(Rename("shortmsg.dat", "shortmsg.bak"), kAccessDenied);
  EXPECT_EQ(ReadFile("shortmsg.dat"), "data");
  EXPECT_EQ(ReadFile("SHORTMSG.BAK"), "old backup");
  EXPECT_EQ(LinkNoReplace("shortmsg.dat", "Shortmsg.Bak"), kAccessDenied);
  EXPECT_EQ(Rename("missing", "other"), kFileNotFound);
  EXPECT_EQ(Rename("shortmsg.dat", "nodir\\x"), kPathNotFound);
  ASSERT_EQ(Rename("SHORTMSG.DAT", "shortmsg.new"), kOk);
  EXPECT_FALSE(testsupport::FileExists("shortmsg.dat"));
  EXPECT_EQ(ReadFile("shortmsg.new"), "data");
}

TEST(DosFileTest, LinkEraseAndReplacingRename) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("a.dat", "A");
  WriteFile("b.dat", "B");
  ASSERT_EQ(LinkNoReplace("a.dat", "a.bak"), kOk);
  EXPECT_EQ(ReadFile("a.bak"), "A");
  ASSERT_EQ(RenameReplacing("B.DAT", "A.DAT"), kOk);
  EXPECT_EQ(ReadFile("a.dat"), "B");
  EXPECT_EQ(ReadFile("a.bak"), "A");
  EXPECT_EQ(SyncDirectoryOf("a.dat"), kOk);
  EXPECT_EQ(Erase("A.BAK"), kOk);
  EXPECT_FALSE(testsupport::FileExists("a.bak"));
  EXPECT_EQ(Erase("a.bak"), kFileNotFound);
}

TEST(DosFileTest, FileExistsSwallowsErrors) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("here.msg", "");
  mkdir("dir.msg", 0755);
  EXPECT_TRUE(FileExists("HERE.MSG"));
  EXPECT_FALSE(FileExists("gone.msg"));
  EXPECT_FALSE(FileExists("dir.msg"));
  EXPECT_FALSE(FileExists("no\\such\\dir"));
}

TEST(ByteReaderTest, Byte26EndsLinesAndTheFileYetReadsAsAByte) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("f.msg", std::string("a\r\x1a"
                                 "b",
                                 4));
  ByteReader r;
  ASSERT_EQ(r.Open("F.MSG"), kOk);
  EXPECT_FALSE(r.AtLineEnd());
  EXPECT_EQ(r.ReadChar(), 'a');
  EXPECT_TRUE(r.AtLineEnd());  // carriage return next
  EXPECT_FALSE(r.AtEnd());
  EXPECT_EQ(r.ReadChar(), '\r');
  EXPECT_TRUE(r.AtEnd());       // 26 next
  EXPECT_EQ(r.ReadChar(), 26);  // but it is still read like any byte
  EXPECT_FALSE(r.AtEnd());
  EXPECT_EQ(r.ReadChar(), 'b');
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(r.AtLineEnd());
  EXPECT_EQ(r.ReadChar(), 26);  // past the physical end: 26, position stays
  EXPECT_EQ(r.ReadChar(), 26);
  EXPECT_EQ(r.error(), 0);
}

TEST(ByteReaderTest, ReadsAcrossBufferBoundaries) {
  TempDir dir;
  InDir in(dir.path());
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  WriteFile("big.msg", big);
  ByteReader r;
  ASSERT_EQ(r.Open("big.msg"), kOk);
  std::string got;
  while (!r.AtEnd()) got += static_cast<char>(r.ReadChar());
  EXPECT_EQ(got, big);
}

TEST(TextWriterTest, WritesLinesWithCrLf) {
  TempDir dir;
  InDir in(dir.path());
  TextWriter w;
  ASSERT_EQ(w.Create("out.msg"), kOk);
  ASSERT_EQ(w.WriteLine("one"), kOk);
  ASSERT_EQ(w.Write("two"), kOk);
  ASSERT_EQ(w.Close(), kOk);
  EXPECT_EQ(ReadFile("out.msg"), "one\r\ntwo");
}

// A full disk fails the writer at the flush; the old file stays whole and
// the new one is gone.
TEST(TextWriterTest, FullDiskFailsAtFlushAndKeepsTheOldFile) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("laston.msg", "old");
  const int code = WithFileSizeLimit(8, [] {
    TextWriter w;
    if (w.Create("laston.msg") != kOk || w.WriteLine("far too long a line") != kOk) return 1;
    return w.Close();
  });
  EXPECT_EQ(code, kDiskWriteError);
  EXPECT_EQ(testsupport::DirectoryContents(dir.path()),
            (std::map<std::string, std::string>{{"laston.msg", "old"}}));
}

// Hostile things under a name: a symbolic link to a file elsewhere, a
// dangling link, a second hard link of another file, a FIFO, a directory.
// Reading treats anything but a regular file as missing (a directory is
// refused); writing in place or replacing refuses all of them, at once and
// without touching what they point to.
TEST(DosFileTest, HostileNamesAreRefusedAndLeftAlone) {
  struct Case {
    const char* kind;
    int read, read_write, replace;
  };
  const Case cases[] = {
      {"symlink", kOk, kAccessDenied, kAccessDenied},
      {"dangling", kFileNotFound, kAccessDenied, kAccessDenied},
      {"hardlink", kOk, kAccessDenied, kAccessDenied},
      {"fifo", kFileNotFound, kFileNotFound, kAccessDenied},
      {"directory", kAccessDenied, kAccessDenied, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    InDir in(dir.path());
    mkdir("board", 0755);
    WriteFile("outside", "precious");
    const std::string kind = c.kind;
    int made = -1;
    if (kind == "symlink") made = symlink("../outside", "board/name.dat");
    if (kind == "dangling") made = symlink("../nowhere", "board/name.dat");
    if (kind == "hardlink") made = link("outside", "board/name.dat");
    if (kind == "fifo") made = mkfifo("board/name.dat", 0644);
    if (kind == "directory") made = mkdir("board/name.dat", 0755);
    ASSERT_EQ(made, 0);
    struct stat before;
    ASSERT_EQ(lstat("board/name.dat", &before), 0);

    File f;
    EXPECT_EQ(f.OpenRead("board\\NAME.DAT"), c.read);
    f.Close();
    EXPECT_EQ(f.OpenReadWrite("board\\name.dat"), c.read_write);
    EXPECT_EQ(f.CreateInPlace("board\\name.dat"), c.replace);
    TextWriter w;
    EXPECT_EQ(w.Create("board\\name.dat"), c.replace);

    struct stat after;
    ASSERT_EQ(lstat("board/name.dat", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ReadFile("outside"), "precious");
    EXPECT_FALSE(testsupport::FileExists("nowhere"));
    // Nothing beside the name, no new file left from a replacement.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("board")) ++entries;
    EXPECT_EQ(entries, 1u);
  }
}

// A byte-range lock held by another open file is waited for, then refused
// with 33; a lock on other bytes, or a shared lock beside a shared one, is
// granted at once. The holder here is another process, as the host is.
TEST(DosFileTest, LocksHeldElsewhereFailAfterTheWait) {
  TempDir dir;
  InDir in(dir.path());
  WriteFile("users.dat", std::string(100, 'u'));
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t holder = fork();
  if (holder == 0) {
    File h;
    if (h.OpenReadWrite("users.dat") != kOk || h.Lock(10, 5, File::LockKind::kExclusive) != kOk ||
        h.Lock(50, 5, File::LockKind::kShared) != kOk)
      _exit(1);
    char b = 'r';
    if (write(ready[1], &b, 1) != 1 || read(done[0], &b, 1) < 0) _exit(1);
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  char b;
  ASSERT_EQ(read(ready[0], &b, 1), 1);

  SetLockWait(50);
  File f;
  ASSERT_EQ(f.OpenReadWrite("users.dat"), kOk);
  struct Case {
    std::int64_t start, length;
    File::LockKind kind;
    int result;
  };
  const Case cases[] = {
      {12, 1, File::LockKind::kExclusive, kLockViolation},
      {0, 0, File::LockKind::kShared, kLockViolation},  // to any end: overlaps
      {15, 35, File::LockKind::kExclusive, kOk},        // between the two
      {50, 5, File::LockKind::kShared, kOk},
      {52, 1, File::LockKind::kExclusive, kLockViolation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.Lock(c.start, c.length, c.kind), c.result) << c.start << "+" << c.length;
    if (c.result == kOk) {
      EXPECT_EQ(f.Unlock(c.start, c.length), kOk);
    }
  }
  b = 'd';
  ASSERT_EQ(write(done[1], &b, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(status, 0);
  // Once the holder has gone, the same lock is granted.
  EXPECT_EQ(f.Lock(12, 1, File::LockKind::kExclusive), kOk);
  SetLockWait(3000);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST(RecordTest, TextFieldsStayInsideTheRecord) {
  std::uint8_t rec[8] = {5, 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
  EXPECT_EQ(LoadText(rec, 0), "abcde");
  rec[0] = 200;  // longer than the record: cut at its end
  EXPECT_EQ(LoadText(rec, 0), "abcdefg");
  EXPECT_EQ(LoadText(rec, 7), "");
  EXPECT_EQ(LoadText(rec, 8), "");
  StoreText(rec, 0, 4, "XY");  // later bytes keep their contents
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 8), std::string("\x02XYcdefg"));
  StoreText(rec, 0, 4, "123456");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 8), std::string("\x04"
                                                                      "1234efg"));
}

TEST(RecordTest, LittleEndianIntegers) {
  std::uint8_t b[4];
  StoreI32(b, -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(LoadI32(b), -2);
  StoreU16(b, 65535);
  EXPECT_EQ(LoadU16(b), 65535);
  StoreU32(b, 0x12345678u);
  EXPECT_EQ(b[0], 0x78);
  EXPECT_EQ(LoadU32(b), 0x12345678u);
}

}  // namespace
}  // namespace files
