// DOS file semantics on POSIX. Every call to the operating system goes
// through the installed System (files/system.h).
#include "files/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "files/ascii.h"
#include "files/system.h"

namespace files {
namespace {

bool (*g_cancelled)() = nullptr;
int g_lock_wait_ms = 3000;

bool Cancelled() { return g_cancelled != nullptr && g_cancelled(); }

System& Sys() { return CurrentSystem(); }

// A failed call's DOS error: a DOS error the System gave is kept, any errno
// value becomes `otherwise`.
int Or(int err, int otherwise) { return err < 0 ? -err : otherwise; }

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

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

// `dir` followed by `name`, with a separator between them unless `dir` is
// empty (the current directory) or ends in one.
void AppendName(std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir.append(name);
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  AppendName(path, name);
  return path;
}

// Finds `name` in `dir` (the POSIX directory, "" for the current one)
// without regard to case. Every spelling of a name must reach the same file,
// so when several entries differ only in case the first in sorted order is
// taken, whichever spelling was asked for. A directory that cannot be listed
// still finds the exact name.
struct EntrySearch {
  std::string_view name;
  std::string* found;
  bool any = false;
};

bool FindEntry(const std::string& dir, std::string_view name, std::string* found) {
  EntrySearch search{name, found};
  auto each = [](void* context, const char* entry) {
    auto* s = static_cast<EntrySearch*>(context);
    if (!EqualNoCase(entry, s->name)) return;
    if (!s->any || std::string_view(entry) < std::string_view(*s->found)) *s->found = entry;
    s->any = true;
  };
  if (Sys().ListDirectory(dir.empty() ? "." : dir.c_str(), each, &search) != 0) {
    FileStatus st;
    if (Sys().StatPath(Join(dir, name).c_str(), false, &st) != 0) return false;
    *found = std::string(name);
    return true;
  }
  return search.any;
}

bool IsDirectory(const std::string& path) {
  FileStatus st;
  return Sys().StatPath(path.c_str(), true, &st) == 0 && S_ISDIR(st.mode);
}

// The read-only attribute: no write permission bit at all. Root's ability
// to write anyway does not count.
bool IsReadOnly(const FileStatus& st) { return (st.mode & 0222) == 0; }

// An interrupted call is tried again unless the cancel check says stop.
bool Retry(int err) { return err == EINTR && !Cancelled(); }
int Failed(int err, int otherwise) {
  if (err == EINTR) return kCancelled;
  return otherwise;
}

int OpenChecked(const std::string& path, int flags, unsigned mode, int* fd_out) {
  int fd = -1;
  int err;
  do {
    err = Sys().Open(path.c_str(), flags | O_CLOEXEC, mode, &fd);
  } while (err != 0 && Retry(err));
  if (err != 0) return Failed(err, DosErrorFromErrno(err));
  *fd_out = fd;
  return kOk;
}

// Opened without blocking (a FIFO would wait for a writer), then checked to
// be a regular file before the descriptor goes back to blocking mode.
// `only_name` also refuses links: the name must be the file's only one.
int OpenRegular(const std::string& path, int flags, bool only_name, int* fd_out) {
  if (only_name) flags |= O_NOFOLLOW;
  int fd = -1;
  int e = OpenChecked(path, flags | O_NONBLOCK, 0, &fd);
  if (e == kPathNotFound && only_name) {
    // O_NOFOLLOW on a symbolic link: refused, not missing.
    FileStatus lst;
    if (Sys().StatPath(path.c_str(), false, &lst) == 0 && S_ISLNK(lst.mode)) return kAccessDenied;
  }
  if (e) return e;
  FileStatus st;
  int result = kOk;
  if (int err = Sys().StatOpen(fd, &st)) {
    result = DosErrorFromErrno(err);
  } else if (S_ISDIR(st.mode)) {
    result = kAccessDenied;
  } else if (!S_ISREG(st.mode)) {
    result = kFileNotFound;
  } else if (only_name && st.nlink != 1) {
    result = kAccessDenied;
  } else if (int err2 = Sys().ClearNonBlocking(fd)) {
    result = DosErrorFromErrno(err2);
  }
  if (result) {
    Sys().Close(fd);
    return result;
  }
  *fd_out = fd;
  return kOk;
}

// What stands under a name that is about to be replaced or emptied: 0 when
// it is a regular file of one name (or nothing at all), else 5.
int CheckReplaceable(const std::string& path, FileStatus* st, bool* exists) {
  *exists = false;
  if (int err = Sys().StatPath(path.c_str(), false, st)) {
    if (err == ENOENT) return kOk;
    return DosErrorFromErrno(err);
  }
  *exists = true;
  if (!S_ISREG(st->mode) || st->nlink != 1 || IsReadOnly(*st)) return kAccessDenied;
  return kOk;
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

void SleepMs(int ms) { Sys().Pause(static_cast<std::int64_t>(ms) * 1000000); }

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int SyncDirectory(const std::string& dir) {
  int fd = -1;
  if (int err = Sys().Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &fd))
    return DosErrorFromErrno(err);
  int result = kOk;
  int err = Sys().Sync(fd);
  if (err != 0 && err != EINVAL) result = Or(err, kDiskWriteError);
  Sys().Close(fd);
  return result;
}

}  // namespace

int DosErrorFromErrno(int err) {
  if (err < 0) return -err;  // a DOS error already
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case ENXIO:
    case ENODEV:
      return kInvalidDrive;
    default:
      return kAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, EEXIST, ETXTBSY, ...
  }
}

ResolvedPath ResolvePath(std::string_view dos_path) {
  ResolvedPath r;
  // The path with its drive letter dropped and DOS separators made POSIX
  // ones; its names are looked up one at a time, and r.path grows as each
  // is found, so a lookup allocates little.
  if (dos_path.size() >= 2 && dos_path[1] == ':' &&
      ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z'))) {
    dos_path.remove_prefix(2);
  }
  if (dos_path.empty()) {
    r.error = kFileNotFound;
    return r;
  }
  std::string p(dos_path);
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string& dir = r.path;
  if (p[0] == '/') dir = "/";
  // The names after the one that failed, kept as given.
  const auto append_rest = [&](std::size_t from) {
    if (from > p.size()) return;
    std::string_view rest = std::string_view(p).substr(from);
    for (;;) {
      const std::size_t slash = rest.find('/');
      AppendName(dir, rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  };
  std::string found;
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    const std::string_view part = std::string_view(p).substr(start, slash - start);
    const bool last = slash == p.size();
    const bool first = start == 0;
    start = slash + 1;
    if (part.empty()) {
      // A trailing separator names the directory itself.
      if (last && !first) return r;
      continue;
    }
    if (part == "." || part == "..") {
      AppendName(dir, part);
      continue;
    }
    if (!FindEntry(dir, part, &found)) {
      AppendName(dir, part);
      append_rest(start);
      r.error = last ? kFileNotFound : kPathNotFound;
      return r;
    }
    AppendName(dir, found);
    if (!last && !IsDirectory(dir)) {
      append_rest(start);
      r.error = kPathNotFound;
      return r;
    }
  }
  return r;
}

bool FileExists(std::string_view dos_path) {
  File f;
  return f.OpenRead(dos_path) == kOk && f.Close() == kOk;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(other.position_),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) Sys().Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = other.position_;
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) Sys().Close(fd_);
}

int File::Adopt(int fd, std::string path) {
  fd_ = fd;
  position_ = 0;
  path_ = std::move(path);
  return kOk;
}

int File::OpenRead(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return r.error;
  int fd = -1;
  if (int e = OpenRegular(r.path, O_RDONLY, false, &fd)) return e;
  return Adopt(fd, std::move(r.path));
}

int File::OpenReadWrite(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return r.error;
  FileStatus st;
  if (int err = Sys().StatPath(r.path.c_str(), false, &st)) return DosErrorFromErrno(err);
  if (S_ISLNK(st.mode) || S_ISDIR(st.mode)) return kAccessDenied;
  if (!S_ISREG(st.mode)) return kFileNotFound;
  if (IsReadOnly(st)) return kAccessDenied;
  int fd = -1;
  if (int e = OpenRegular(r.path, O_RDWR, true, &fd)) return e;
  return Adopt(fd, std::move(r.path));
}

int File::Create(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kPathNotFound) return r.error;
  FileStatus st;
  bool exists = false;
  if (int e = CheckReplaceable(r.path, &st, &exists)) return e;
  int fd = -1;
  if (int e = OpenChecked(r.path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666, &fd)) {
    return e == kPathNotFound ? kAccessDenied : e;  // a link put there since the check
  }
  FileStatus now;
  int err = Sys().StatOpen(fd, &now);
  if (err == 0 && (!S_ISREG(now.mode) || now.nlink != 1)) err = EACCES;
  if (err == 0) err = Sys().Truncate(fd, 0);
  if (err != 0) {
    Sys().Close(fd);
    return Or(err, kAccessDenied);
  }
  Sys().ClearNonBlocking(fd);
  return Adopt(fd, std::move(r.path));
}

int File::CreateExclusive(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kOk) return kAccessDenied;  // a name of any case is there
  if (r.error != kFileNotFound) return r.error;
  int fd = -1;
  if (int e = OpenChecked(r.path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, &fd)) return e;
  return Adopt(fd, std::move(r.path));
}

int File::ReadSome(void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return kInvalidHandle;
  std::size_t k = 0;
  int err;
  do {
    err = Sys().Read(fd_, buffer, n, &k);
  } while (err != 0 && Retry(err));
  if (err != 0) return Failed(err, err == EBADF ? kInvalidHandle : Or(err, kDiskReadError));
  *got = k;
  position_ += static_cast<std::int64_t>(k);
  return kOk;
}

int File::Read(void* buffer, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    std::size_t got;
    if (int e = ReadSome(p + done, n - done, &got)) return e;
    if (got == 0) return kDiskReadError;
    done += got;
  }
  return kOk;
}

int File::Write(const void* buffer, std::size_t n) {
  if (fd_ < 0) return kInvalidHandle;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    std::size_t k = 0;
    int err = Sys().Write(fd_, p + done, n - done, &k);
    if (err != 0 && Retry(err)) continue;
    if (err == EINTR) return kCancelled;
    if (err == EBADF) return kInvalidHandle;
    if (err != 0 || k == 0) return Or(err, kDiskWriteError);
    done += k;
    position_ += static_cast<std::int64_t>(k);
  }
  return kOk;
}

int File::Seek(std::int64_t position) {
  if (fd_ < 0) return kInvalidHandle;
  if (position < 0) return kDiskReadError;
  if (int err = Sys().Seek(fd_, position)) return DosErrorFromErrno(err);
  position_ = position;
  return kOk;
}

int File::Position(std::int64_t* position) const {
  if (fd_ < 0) return kInvalidHandle;
  *position = position_;
  return kOk;
}

int File::Size(std::int64_t* size) const {
  if (fd_ < 0) return kInvalidHandle;
  FileStatus st;
  if (int err = Sys().StatOpen(fd_, &st)) return DosErrorFromErrno(err);
  *size = st.size;
  return kOk;
}

int File::ReadRecord(std::int64_t n, void* buffer, std::size_t size) {
  if (int e = Seek(n * static_cast<std::int64_t>(size))) return e;
  return Read(buffer, size);
}

int File::WriteRecord(std::int64_t n, const void* buffer, std::size_t size) {
  if (int e = Seek(n * static_cast<std::int64_t>(size))) return e;
  return Write(buffer, size);
}

int File::Sync() {
  if (fd_ < 0) return kInvalidHandle;
  if (int err = Sys().Sync(fd_)) {
    // Devices and special files cannot be synced; that is not a failure.
    if (err == EINVAL || err == EROFS) return kOk;
    return Or(err, kDiskWriteError);
  }
  return kOk;
}

int File::DataSync() {
  if (fd_ < 0) return kInvalidHandle;
  if (int err = Sys().DataSync(fd_)) {
    if (err == EINVAL || err == EROFS) return kOk;
    return Or(err, kDiskWriteError);
  }
  return kOk;
}

int File::Close() {
  if (fd_ < 0) return kInvalidHandle;
  int fd = std::exchange(fd_, -1);
  int err = Sys().Close(fd);
  if (err != 0 && err != EINTR) return Or(err, kDiskWriteError);
  return kOk;
}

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
    if (Cancelled()) return kCancelled;
    if (waited >= g_lock_wait_ms) return kLockViolation;
    SleepMs(kPollMs);
    if (Cancelled()) return kCancelled;
  }
}

int File::Unlock(std::int64_t start, std::int64_t length) {
  if (fd_ < 0) return kInvalidHandle;
  if (Sys().SetLock(fd_, true, F_UNLCK, start, length) == 0 ||
      Sys().SetLock(fd_, false, F_UNLCK, start, length) == 0)
    return kOk;
  return kOk;  // nothing was locked where locks are not supported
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
    if (Cancelled()) return kCancelled;
    Sys().Pause(kPollNs);
  }
}

int File::AppendWrites() {
  if (fd_ < 0) return kInvalidHandle;
  if (int err = Sys().SetAppend(fd_)) return DosErrorFromErrno(err);
  return kOk;
}

int File::CopyOwnerAndMode(const File& other) {
  if (fd_ < 0 || other.fd_ < 0) return kInvalidHandle;
  FileStatus st;
  if (int err = Sys().StatOpen(other.fd_, &st)) return DosErrorFromErrno(err);
  FileStatus mine;
  if (int err = Sys().StatOpen(fd_, &mine)) return DosErrorFromErrno(err);
  if (mine.uid != st.uid || mine.gid != st.gid) {
    int err = Sys().ChangeOwner(fd_, st.uid, st.gid);
    if (err != 0 && err != EPERM) return DosErrorFromErrno(err);
  }
  if (int err = Sys().ChangeMode(fd_, st.mode & 07777)) return DosErrorFromErrno(err);
  return kOk;
}

bool File::IsNamed(std::string_view dos_path) const {
  if (fd_ < 0) return false;
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return false;
  FileStatus by_name, mine;
  return Sys().StatPath(r.path.c_str(), false, &by_name) == 0 && Sys().StatOpen(fd_, &mine) == 0 &&
         by_name.device == mine.device && by_name.inode == mine.inode;
}

void SetCancelCheck(bool (*cancelled)()) { g_cancelled = cancelled; }
void SetLockWait(int milliseconds) { g_lock_wait_ms = milliseconds; }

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
  if (int e = OpenChecked(target_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK, 0, &fd)) return e;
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
    return Or(err, kAccessDenied);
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
  return SyncDirectory(DirectoryOf(target_));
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

int Rename(std::string_view old_dos_path, std::string_view new_dos_path) {
  ResolvedPath from = ResolvePath(old_dos_path);
  if (from.error) return from.error;
  ResolvedPath to = ResolvePath(new_dos_path);
  if (to.error == kOk) return kAccessDenied;  // a file of that name exists
  if (to.error != kFileNotFound) return to.error;
  int err = Sys().RenameNoReplace(from.path.c_str(), to.path.c_str());
  if (err == 0) return kOk;
  if (err != EINVAL && err != ENOSYS) return DosErrorFromErrno(err);
  // No RENAME_NOREPLACE on this file system: a hard link cannot replace either.
  if (int e = Sys().Link(from.path.c_str(), to.path.c_str())) return DosErrorFromErrno(e);
  if (int e = Sys().Unlink(from.path.c_str())) {
    Sys().Unlink(to.path.c_str());
    return DosErrorFromErrno(e);
  }
  return kOk;
}

int LinkNoReplace(std::string_view existing_dos_path, std::string_view new_dos_path,
                  bool* no_links) {
  if (no_links) *no_links = false;
  ResolvedPath from = ResolvePath(existing_dos_path);
  if (from.error) return from.error;
  ResolvedPath to = ResolvePath(new_dos_path);
  if (to.error == kOk) return kAccessDenied;
  if (to.error != kFileNotFound) return to.error;
  if (int e = Sys().Link(from.path.c_str(), to.path.c_str())) {
    if (no_links && (e == EPERM || e == EOPNOTSUPP || e == EMLINK || e == EXDEV || e == ENOSYS))
      *no_links = true;
    return DosErrorFromErrno(e);
  }
  return kOk;
}

int RenameReplacing(std::string_view old_dos_path, std::string_view new_dos_path) {
  ResolvedPath from = ResolvePath(old_dos_path);
  if (from.error) return from.error;
  ResolvedPath to = ResolvePath(new_dos_path);
  if (to.error == kPathNotFound) return to.error;
  if (int err = Sys().Rename(from.path.c_str(), to.path.c_str())) return DosErrorFromErrno(err);
  return kOk;
}

int RemoveAny(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kFileNotFound) return kOk;
  if (r.error) return r.error;
  FileStatus st;
  if (int err = Sys().StatPath(r.path.c_str(), false, &st))
    return err == ENOENT ? kOk : DosErrorFromErrno(err);
  int err = S_ISDIR(st.mode) ? Sys().RemoveDirectory(r.path.c_str()) : Sys().Unlink(r.path.c_str());
  if (err != 0 && err != ENOENT) return DosErrorFromErrno(err);
  return kOk;
}

int ClearForCreate(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kFileNotFound) return kOk;
  if (r.error) return r.error;
  FileStatus st;
  if (int err = Sys().StatPath(r.path.c_str(), false, &st))
    return err == ENOENT ? kOk : DosErrorFromErrno(err);
  if (S_ISDIR(st.mode)) return kAccessDenied;
  if (S_ISREG(st.mode) && st.nlink == 1 && IsReadOnly(st)) return kAccessDenied;
  int err = Sys().Unlink(r.path.c_str());
  if (err != 0 && err != ENOENT) return DosErrorFromErrno(err);
  return kOk;
}

int Erase(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return r.error;
  FileStatus st;
  if (int err = Sys().StatPath(r.path.c_str(), false, &st)) return DosErrorFromErrno(err);
  if (S_ISDIR(st.mode) || (!S_ISLNK(st.mode) && IsReadOnly(st))) return kAccessDenied;
  if (int err = Sys().Unlink(r.path.c_str())) return DosErrorFromErrno(err);
  return kOk;
}

int SyncDirectoryOf(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kPathNotFound) return r.error;
  return SyncDirectory(DirectoryOf(r.path));
}

}  // namespace files
