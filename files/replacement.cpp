// The replacement and its registry of temporaries. Every call to the
// operating system goes through the installed System.
#include "files/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "files/dospath.h"
#include "files/names.h"
#include "files/system.h"

namespace files {
namespace {

System& Sys() { return CurrentSystem(); }

// Paths of replacement files not yet committed, for RemoveTemporaries. Plain
// arrays, so a signal handler may read them.
constexpr int kTemporarySlots = 4;
char g_temporaries[kTemporarySlots][PATH_MAX];
volatile std::sig_atomic_t g_temporary_used[kTemporarySlots];

int TakeTemporarySlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporary_used[i]) continue;
    std::memcpy(g_temporaries[i], path.c_str(), path.size() + 1);
    g_temporary_used[i] = 1;
    return i;
  }
  return -1;
}

void ReleaseTemporarySlot(int slot) {
  if (slot >= 0) g_temporary_used[slot] = 0;
}

// The longest name a directory entry takes (NAME_MAX of Linux file
// systems), in bytes.
constexpr std::size_t kNameMax = 255;
constexpr std::string_view kTemporaryEnd = ".XXXXXX";

// The hidden temporary beside `target`: "." NAME ".XXXXXX" in the target's
// directory, hidden, and on the same file system, so the rename is atomic.
// NAME is cut where the whole name would pass the longest name a directory
// takes, so the temporary can be made whenever the target's own name is
// legal. The X's are completed when the file is made.
std::string TemporaryName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t room = kNameMax - 1 - kTemporaryEnd.size();
  const std::size_t keep = std::min(target.size() - base, room);
  std::string name;
  name.reserve(base + 1 + keep + kTemporaryEnd.size());
  name.append(target, 0, base).append(".").append(target, base, keep).append(kTemporaryEnd);
  return name;
}

}  // namespace

void RemoveTemporaries() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (!g_temporary_used[i]) continue;
    Sys().Unlink(g_temporaries[i]);
    g_temporary_used[i] = 0;
  }
}

Replacement::~Replacement() {
  if (!temp_.empty()) {
    Sys().Unlink(temp_.c_str());
    ReleaseTemporarySlot(slot_);
  }
}

int Replacement::Begin(std::string_view dos_path, File* file) {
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
  std::string name = TemporaryName(target_);
  // Signals wait until the new file is in the table RemoveTemporaries reads:
  // a signal between its creation and its entry would leave it behind.
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  int fd = -1;
  int err = Sys().CreateTemporary(name.data(), &fd);
  if (err == 0) slot_ = TakeTemporarySlot(name);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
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
  temp_ = std::move(name);
  if (file->is_open()) file->Close();
  return file->Adopt(fd, temp_);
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

int Replacement::Commit(File* file) {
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
  ReleaseTemporarySlot(slot_);
  slot_ = -1;
  temp_.clear();
  return SyncDirectoryHolding(target_);
}

void Replacement::Abandon(File* file) {
  if (file->is_open()) file->Close();
  in_place_ = false;
  if (temp_.empty()) return;
  Sys().Unlink(temp_.c_str());
  ReleaseTemporarySlot(slot_);
  slot_ = -1;
  temp_.clear();
}

}  // namespace files
