// The replacement: a new file, locked while it is written, put in place by one rename. Every call
// to the operating system goes through the installed System.
#include "files/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <utility>

#include "files/dospath.h"
#include "files/errors.h"
#include "files/leftovers.h"
#include "files/names.h"
#include "files/system.h"

namespace files {
namespace {

System& Sys() { return CurrentSystem(); }

// A temporary taken for stale by another run in the moment between its
// creation and its lock is made anew, this many times at most.
constexpr int kTemporaryAttempts = 8;

}  // namespace

Replacement::~Replacement() {
  if (lock_fd_ >= 0) Sys().Close(lock_fd_);
  if (!temp_.empty()) Sys().Unlink(temp_.c_str());
  DropPending(pending_);
}

int Replacement::Begin(std::string_view dos_path, File* file) {
  CloseTarget();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kPathNotFound) return r.error;
  FileStatus st;
  bool exists = false;
  if (int e = CheckReplaceable(r.path, &st, &exists)) return e;
  target_ = std::move(r.path);
  replaces_ = exists;
  if (exists) {
    target_uid_ = st.uid;
    target_gid_ = st.gid;
    target_mode_ = st.mode & 07777;
  } else {
    target_mode_ = 0666 & ~Sys().CreationMask();
  }
  // What an interrupted run left in the directory goes first, so such files
  // never pile up.
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  for (const std::string& stale : RemoveStaleTemporaries(dir))
    Notice("removed " + PrintableName(FullPath(stale)) + ", left by an interrupted run");

  int fd = -1;
  int err = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string name = TemporaryName(target_);
    {
      // Signals wait until the new file is in the list RemoveTemporaries
      // reads: a signal between its creation and its entry would leave it
      // behind.
      SignalsBlocked blocked;
      err = Sys().CreateTemporary(name.data(), &fd);
      if (err == 0) pending_ = AddPendingTemporary(name);
    }
    if (err != 0) break;
    temp_ = std::move(name);
    err = LockTemporary(fd);
    if (err != EAGAIN) break;
    // Taken for stale between its creation and its lock: made anew.
    Sys().Close(fd);
    fd = -1;
    Sys().Unlink(temp_.c_str());
    temp_.clear();
    DropPending(std::exchange(pending_, nullptr));
  }
  if (err != 0 && fd >= 0) {
    Sys().Close(fd);
    Sys().Unlink(temp_.c_str());
    temp_.clear();
    DropPending(std::exchange(pending_, nullptr));
    return DosErrorFromErrno(err);
  }
  if (err != 0) {
    // No new file may be made in the directory, yet the file itself may be
    // writable (a group-writable bulletin in a directory of another owner):
    // then it is emptied and written where it stands.
    if (exists && (err == EACCES || err == EPERM) && OpenInPlace(st, &fd) == kOk) {
      in_place_ = true;
      if (file->is_open()) file->Close();
      return file->Adopt(fd, target_);
    }
    return DosErrorFromErrno(err);
  }
  if (file->is_open()) file->Close();
  return file->Adopt(fd, temp_);
}

int Replacement::LockTemporary(int fd) {
  // The lock is held through a second open of the file, which stays open
  // until the rename is done: closing the file written (and reporting that
  // close) before the rename must not end it.
  int lock_fd = -1;
  int err = Sys().Open(temp_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0, &lock_fd);
  if (err == ENOENT) return EAGAIN;
  if (err != 0) return err;
  FileStatus mine, locked, named;
  err = Sys().StatOpen(fd, &mine);
  if (err == 0) err = Sys().StatOpen(lock_fd, &locked);
  if (err == 0 && (mine.device != locked.device || mine.inode != locked.inode)) err = EAGAIN;
  if (err == 0) {
    err = Sys().SetLock(lock_fd, true, F_WRLCK, 0, 0);
    if (err == EACCES) err = EAGAIN;
    // Where there are no locks, nobody can take the file for stale either.
    if (err == EINVAL || err == ENOLCK || err == EOPNOTSUPP) err = 0;
  }
  // Still under its name once locked: a stale-file sweep takes the lock
  // before it removes a file, so the name is checked after.
  if (err == 0) err = Sys().StatPath(temp_.c_str(), false, &named);
  if (err == ENOENT) err = EAGAIN;
  if (err == 0 && (named.device != mine.device || named.inode != mine.inode)) err = EAGAIN;
  if (err != 0) {
    Sys().Close(lock_fd);
    return err;
  }
  lock_fd_ = lock_fd;
  return 0;
}

int Replacement::OpenInPlace(const FileStatus& seen, int* fd_out) {
  int fd = -1;
  if (int e = OpenPosix(target_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK, 0, &fd)) return e;
  // Still the regular file of one name that was checked, not one put there
  // since.
  FileStatus now;
  int err = Sys().StatOpen(fd, &now);
  if (err == 0 && (!S_ISREG(now.mode) || now.nlink != 1 || now.device != seen.device ||
                   now.inode != seen.inode))
    err = EACCES;
  if (err == 0) err = Sys().ClearNonBlocking(fd);
  if (err == 0) err = Sys().Truncate(fd, 0);
  if (err != 0) {
    Sys().Close(fd);
    return DosErrorFromErrno(err);
  }
  *fd_out = fd;
  return kOk;
}

void Replacement::CloseTarget() {
  if (old_.is_open()) old_.Close();
  old_opened_ = false;
}

void Replacement::ForgetTargetCache(std::int64_t start, std::int64_t length) {
  if (!replaces_ || in_place_) return;
  if (!std::exchange(old_opened_, true)) old_.OpenRead(target_);
  old_.DropCachedPages(start, length);
}

int Replacement::Commit(File* file) {
  // Held open, the old file would be freed only by its close, after the
  // rename; let go, the rename frees it.
  CloseTarget();
  if (in_place_) {
    in_place_ = false;
    if (!file->is_open()) return kInvalidHandle;
    int e = file->Sync();
    int c = file->Close();
    return e ? e : c;
  }
  if (temp_.empty() || !file->is_open()) return kInvalidHandle;
  int fd = file->fd();
  int e = kOk;
  if (replaces_) {
    int err = Sys().ChangeOwner(fd, target_uid_, target_gid_);
    if (err != 0 && err != EPERM) e = DosErrorFromErrno(err);
  }
  if (!e) {
    if (int err = Sys().ChangeMode(fd, target_mode_)) e = DosErrorFromErrno(err);
  }
  if (!e) e = file->Sync();
  int c = file->Close();
  if (!e) e = c;
  if (!e) {
    if (int err = Sys().Rename(temp_.c_str(), target_.c_str())) e = DosErrorFromErrno(err);
  }
  if (e) {
    Abandon(file);
    return e;
  }
  DropPending(std::exchange(pending_, nullptr));
  temp_.clear();
  if (lock_fd_ >= 0) {
    const int err = Sys().Close(std::exchange(lock_fd_, -1));
    if (err != 0 && err != EINTR) return DosErrorFromErrno(err, kDiskWriteError);
  }
  return SyncDirectoryHolding(target_);
}

void Replacement::Abandon(File* file) {
  CloseTarget();
  if (file->is_open()) file->Close();
  in_place_ = false;
  if (!temp_.empty()) Sys().Unlink(temp_.c_str());
  temp_.clear();
  if (lock_fd_ >= 0) Sys().Close(std::exchange(lock_fd_, -1));
  DropPending(std::exchange(pending_, nullptr));
}

}  // namespace files
