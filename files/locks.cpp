// Byte-range locks and the waits of the file layer, through the installed
// System, whose clock and pause let an in-memory file system pass them at
// once.
#include "files/locks.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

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
  constexpr int kPollMs = 5;
  for (int waited = 0;; waited += kPollMs) {
    int e = Sys().SetLock(fd_, open_file, type, start, length);
    if (e == 0) return kOk;
    if (e < 0) return -e;
    if (e == EINVAL && open_file) {
      // A kernel without open-file-description locks: classic record locks.
      open_file = false;
      continue;
    }
    // A file system without locks cannot be locked by anyone: go on.
    if (e == ENOLCK || e == EOPNOTSUPP || e == EINVAL) return kOk;
    if (e != EAGAIN && e != EACCES && e != EINTR) return DosErrorFromErrno(e);
    if (WaitCancelled()) return kCancelled;
    if (waited >= g_lock_wait_ms) return kLockViolation;
    SleepMs(kPollMs);
    if (WaitCancelled()) return kCancelled;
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
