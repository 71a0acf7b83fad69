// Byte-range locks and the waits of the file layer, through the installed
// System, whose clock and pause let an in-memory file system pass them at
// once.
#include "files/locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/file.h"
#include "files/system.h"

namespace files {
namespace {

bool (*g_cancelled)() = nullptr;
int g_lock_wait_ms = 3000;

System& Sys() { return CurrentSystem(); }

void SleepMs(int ms) { Sys().Pause(static_cast<std::int64_t>(ms) * 1000000); }

}  // namespace

void SetCancelCheck(bool (*cancelled)()) { g_cancelled = cancelled; }
void SetLockWait(int milliseconds) { g_lock_wait_ms = milliseconds; }
bool WaitCancelled() { return g_cancelled != nullptr && g_cancelled(); }
std::int64_t MonotonicMs() { return Sys().MonotonicNs() / 1000000; }

int File::Lock(std::int64_t start, std::int64_t length, LockKind kind) {
  if (fd_ < 0) return kInvalidHandle;
  const int type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
  bool open_file = true;
  bool ranges = true;  // the file system has record locks
  constexpr int kPollMs = 5;
  for (int waited = 0;; waited += kPollMs) {
    int e = ranges ? Sys().SetLock(fd_, open_file, type, start, length) : 0;
    if (e < 0) return -e;
    if (e == EINVAL && open_file) {
      // A kernel without open-file-description locks: classic record locks.
      open_file = false;
      continue;
    }
    // A file system without locks cannot be locked by anyone: go on.
    if (e == ENOLCK || e == EOPNOTSUPP || e == EINVAL) {
      ranges = false;
      e = 0;
    }
    if (e == 0) {
      // The range is held; a program that takes the whole file with flock
      // must not be at work on it either.
      const int f = FlockHeldElsewhere(kind);
      if (f == 0) return kOk;
      // Not held while waiting, so the flock holder is never kept from the
      // range it may need to finish.
      if (ranges) Sys().SetLock(fd_, open_file, F_UNLCK, start, length);
      if (f != EWOULDBLOCK) return f < 0 ? -f : DosErrorFromErrno(f);
    } else if (e != EAGAIN && e != EACCES && e != EINTR) {
      return DosErrorFromErrno(e);
    }
    if (WaitCancelled()) return kCancelled;
    if (waited >= g_lock_wait_ms) return kLockViolation;
    SleepMs(kPollMs);
    if (WaitCancelled()) return kCancelled;
  }
}

int File::FlockHeldElsewhere(LockKind kind) const {
  // Tested through an open file of its own, which a flock of this file
  // would conflict with, and released with its close. A probe that cannot
  // be made tests nothing, as where flock is not supported; only an error
  // the System chose is handed on.
  int probe = -1;
  if (int err =
          Sys().Open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0, &probe))
    return err < 0 ? err : 0;
  FileStatus mine, theirs;
  int result = 0;
  if (Sys().StatOpen(fd_, &mine) == 0 && Sys().StatOpen(probe, &theirs) == 0 &&
      mine.device == theirs.device && mine.inode == theirs.inode) {
    const int f = Sys().Flock(probe, kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH);
    if (f == EWOULDBLOCK || f < 0) result = f;
  }
  if (int err = Sys().Close(probe); err < 0 && result == 0) result = err;
  return result;
}

int File::WaitForOtherWriters(std::vector<Writer>* writers, bool (*ignored)(const Writer&)) const {
  constexpr int kPollMs = 20;
  for (int waited = 0;; waited += kPollMs) {
    *writers = OtherWriters();
    if (ignored) std::erase_if(*writers, ignored);
    if (writers->empty()) return kOk;
    if (WaitCancelled()) return kCancelled;
    if (waited >= g_lock_wait_ms) return kLockViolation;
    SleepMs(kPollMs);
  }
}

int File::Unlock(std::int64_t start, std::int64_t length) {
  if (fd_ < 0) return kInvalidHandle;
  // The lock was taken as an open-file lock, or as a classic one where the
  // kernel has none; where neither kind is supported nothing was locked. An
  // unlock never fails.
  if (Sys().SetLock(fd_, true, F_UNLCK, start, length) != 0)
    Sys().SetLock(fd_, false, F_UNLCK, start, length);
  return kOk;
}

bool File::LockedElsewhere(std::int64_t start, std::int64_t length, long* holder) const {
  if (holder) *holder = -1;
  if (fd_ < 0) return false;
  bool conflict = false;
  if (Sys().TestLock(fd_, true, F_WRLCK, start, length, &conflict, holder) != 0 &&
      Sys().TestLock(fd_, false, F_WRLCK, start, length, &conflict, holder) != 0)
    return false;  // no locks here at all
  return conflict;
}

int File::WaitForGrowth(std::int64_t size, int milliseconds, bool* grew) const {
  *grew = false;
  if (fd_ < 0) return kInvalidHandle;
  // Polled often: a writer's next bytes are usually microseconds away.
  constexpr long kPollNs = 100000;
  const std::int64_t start = Sys().MonotonicNs();
  for (;;) {
    FileStatus st;
    if (int err = Sys().StatOpen(fd_, &st)) return DosErrorFromErrno(err);
    if (st.size > size) {
      *grew = true;
      return kOk;
    }
    const std::int64_t waited_ms = (Sys().MonotonicNs() - start) / 1000000;
    if (waited_ms >= milliseconds) return kOk;
    if (WaitCancelled()) return kCancelled;
    Sys().Pause(kPollNs);
  }
}

}  // namespace files
