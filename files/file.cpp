// The File on POSIX. Every call to the operating system goes through the
// installed System (files/system.h).
#include "files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "files/dospath.h"
#include "files/locks.h"
#include "files/system.h"

namespace files {
namespace {

System& Sys() { return CurrentSystem(); }

// The text of a small file such as one of /proc ("" when it cannot be read).
std::string ReadSmallFile(const std::string& path) {
  int fd = -1;
  if (Sys().Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0, &fd) != 0) return {};
  std::string text;
  char block[512];
  // Stops at the end or at the first error; after an error the text read so far is still returned.
  for (std::size_t got = 0; Sys().Read(fd, block, sizeof block, &got) == 0 && got > 0;)
    text.append(block, got);
  Sys().Close(fd);
  return text;
}

// An interrupted call is tried again unless the cancel check says stop.
bool Retry(int err) { return err == EINTR && !WaitCancelled(); }

// Opened without blocking (a FIFO would wait for a writer), then checked to
// be a regular file before the descriptor goes back to blocking mode.
// `only_name` also refuses links: the name must be the file's only one.
int OpenRegular(const std::string& path, int flags, bool only_name, int* fd_out) {
  if (only_name) flags |= O_NOFOLLOW;
  int fd = -1;
  int e = OpenPosix(path, flags | O_NONBLOCK, 0, &fd);
  if (e == kPathNotFound && only_name) {
    // O_NOFOLLOW on a symbolic link: refused, not missing.
    FileStatus lst;
    if (Sys().StatPath(path.c_str(), false, &lst) == 0 && S_ISLNK(lst.mode)) return kAccessDenied;
  }
  if (e) return e;
  FileStatus st;
  int result = kOk;
  // The checks look at the open descriptor and not at the name, so a file swapped in under the
  // name after the open cannot be mistaken for the one examined.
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
  // Every refusal closes the descriptor here, and `*fd_out` is set only on success, so a caller
  // has nothing to close after an error.
  if (result) {
    Sys().Close(fd);
    return result;
  }
  *fd_out = fd;
  return kOk;
}

}  // namespace

int OpenPosix(const std::string& path, int flags, unsigned mode, int* fd_out) {
  int fd = -1;
  int err;
  do {
    // O_CLOEXEC is set in the open itself, so the descriptor never leaks into a program started
    // from another thread in between.
    err = Sys().Open(path.c_str(), flags | O_CLOEXEC, mode, &fd);
  } while (err != 0 && Retry(err));
  if (err != 0) return DosErrorFromErrno(err);
  *fd_out = fd;
  return kOk;
}

bool IsReadOnly(const FileStatus& st) { return (st.mode & 0222) == 0; }

int CheckReplaceable(const std::string& path, FileStatus* st, bool* exists) {
  *exists = false;
  // `false` asks about the name itself and not a link's target, so even a dangling link counts as
  // existing and then fails the regular file test below.
  if (int err = Sys().StatPath(path.c_str(), false, st)) {
    if (err == ENOENT) return kOk;
    return DosErrorFromErrno(err);
  }
  *exists = true;
  if (!S_ISREG(st->mode) || st->nlink != 1 || IsReadOnly(*st)) return kAccessDenied;
  return kOk;
}

// Goes through OpenRead, so a directory, a special file or a file this process may not read counts
// as not existing.
bool FileExists(std::string_view dos_path) {
  File f;
  return f.OpenRead(dos_path) == kOk && f.Close() == kOk;
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(other.position_),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a File to itself would close its own descriptor and then keep the
  // dead number.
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

// Overwrites `fd_` without closing it, so each opener closes the old file first. Position 0
// matches a descriptor just opened. Returning 0 lets the openers end with this call.
int File::Adopt(int fd, std::string path) {
  fd_ = fd;
  position_ = 0;
  path_ = std::move(path);
  return kOk;
}

int File::OpenRead(std::string_view dos_path) {
  // The old file is given up before the new name is even looked up, so a failed open leaves this
  // File closed.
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
  // The mode bits are tested before the open because root could open a read-only file anyway.
  // OpenRegular repeats the type and link tests on the descriptor, since the name may change in
  // between.
  if (int err = Sys().StatPath(r.path.c_str(), false, &st)) return DosErrorFromErrno(err);
  if (S_ISLNK(st.mode) || S_ISDIR(st.mode)) return kAccessDenied;
  if (!S_ISREG(st.mode)) return kFileNotFound;
  if (IsReadOnly(st)) return kAccessDenied;
  int fd = -1;
  if (int e = OpenRegular(r.path, O_RDWR, true, &fd)) return e;
  return Adopt(fd, std::move(r.path));
}

int File::CreateInPlace(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  // Error 2 is let through: the path then ends in the name as given, and that is the name created.
  // For an existing file the path has the case found on disk, so that file is reused.
  if (r.error == kPathNotFound) return r.error;
  FileStatus st;
  bool exists = false;
  if (int e = CheckReplaceable(r.path, &st, &exists)) return e;
  int fd = -1;
  // O_TRUNC is not among the flags: the open would then empty the file before its type and link
  // count have been checked on the descriptor.
  if (int e = OpenPosix(r.path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666, &fd)) {
    return e == kPathNotFound ? kAccessDenied : e;  // a link put there since the check
  }
  FileStatus now;
  int err = Sys().StatOpen(fd, &now);
  if (err == 0 && (!S_ISREG(now.mode) || now.nlink != 1)) err = EACCES;
  // Reached only when the descriptor passed the checks, so a refused file keeps its contents.
  if (err == 0) err = Sys().Truncate(fd, 0);
  if (err != 0) {
    Sys().Close(fd);
    return DosErrorFromErrno(err);
  }
  Sys().ClearNonBlocking(fd);
  return Adopt(fd, std::move(r.path));
}

int File::CreateExclusive(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kOk) return kAccessDenied;  // a name of any case is there
  // Only a missing last component may go on; a missing directory is returned as it is.
  if (r.error != kFileNotFound) return r.error;
  int fd = -1;
  // O_EXCL makes the open fail if the name has appeared since the lookup, instead of opening
  // somebody else's file.
  if (int e = OpenPosix(r.path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, &fd)) return e;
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
  if (err != 0) return DosErrorFromErrno(err, kDiskReadError);
  *got = k;
  // Moves by what was really read, so `position_` stays in step with the system's offset after a
  // short read.
  position_ += static_cast<std::int64_t>(k);
  return kOk;
}

// One read may return less than asked for, so it loops: 128 bytes may come as 100 and then 28. If
// the end comes first the call fails, but the bytes already read stay in the buffer and the
// position has moved past them.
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
    // Trying again starts from `done`, so bytes already written are not written twice.
    if (err != 0 && Retry(err)) continue;
    if (err != 0) return DosErrorFromErrno(err, kDiskWriteError);
    // A write that takes nothing without an error would otherwise keep this loop running for ever.
    if (k == 0) return kDiskWriteError;
    done += k;
    position_ += static_cast<std::int64_t>(k);
  }
  return kOk;
}

int File::Seek(std::int64_t position) {
  if (fd_ < 0) return kInvalidHandle;
  if (position < 0) return kDiskReadError;
  if (int err = Sys().Seek(fd_, position)) return DosErrorFromErrno(err);
  // Set only once the system has accepted the seek; after a failure the old position stands.
  position_ = position;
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
  // Records count from 0: record 3 of 128 bytes starts at byte 384. A negative record number gives
  // a negative offset, which Seek refuses.
  if (int e = Seek(n * static_cast<std::int64_t>(size))) return e;
  return Read(buffer, size);
}

int File::WriteRecord(std::int64_t n, const void* buffer, std::size_t size) {
  // After AppendWrites this seek no longer decides where the record lands, since each write then
  // goes to the end of the file.
  if (int e = Seek(n * static_cast<std::int64_t>(size))) return e;
  return Write(buffer, size);
}

// The result of a flush: devices and special files cannot be synced, and
// that is not a failure.
int SyncResult(int err) {
  if (err == 0 || err == EINVAL || err == EROFS) return kOk;
  return DosErrorFromErrno(err, kDiskWriteError);
}

int File::Sync() { return fd_ < 0 ? kInvalidHandle : SyncResult(Sys().Sync(fd_)); }
int File::DataSync() { return fd_ < 0 ? kInvalidHandle : SyncResult(Sys().DataSync(fd_)); }

void File::StartWriteback(std::int64_t start, std::int64_t length) {
  // On a closed File this does nothing, in keeping with a hint that reports no errors.
  if (fd_ >= 0) Sys().StartWriteback(fd_, start, length);
}

void File::DropCachedPages(std::int64_t start, std::int64_t length) {
  if (fd_ >= 0) Sys().DropCache(fd_, start, length);
}

int File::Close() {
  if (fd_ < 0) return kInvalidHandle;
  // Cleared before the close, so the File counts as closed even when the close fails, and the
  // destructor cannot close a number the system may have given to another file since.
  int fd = std::exchange(fd_, -1);
  int err = Sys().Close(fd);
  // An interrupted close has still closed the descriptor on Linux.
  if (err != 0 && err != EINTR) return DosErrorFromErrno(err, kDiskWriteError);
  return kOk;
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
  // The owner goes before the mode because a change of owner can clear the set-user-ID and
  // set-group-ID bits, which ChangeMode then puts back.
  if (mine.uid != st.uid || mine.gid != st.gid) {
    int err = Sys().ChangeOwner(fd_, st.uid, st.gid);
    if (err != 0 && err != EPERM) return DosErrorFromErrno(err);
  }
  // The mask drops the file type from the mode: 0100644 becomes 0644.
  if (int err = Sys().ChangeMode(fd_, st.mode & 07777)) return DosErrorFromErrno(err);
  return kOk;
}

bool File::IsNamed(std::string_view dos_path) const {
  if (fd_ < 0) return false;
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return false;
  FileStatus by_name, mine;
  // Inode numbers are unique only within one device, so both must match. Links are not followed,
  // so a symbolic link to this file gives false.
  return Sys().StatPath(r.path.c_str(), false, &by_name) == 0 && Sys().StatOpen(fd_, &mine) == 0 &&
         by_name.device == mine.device && by_name.inode == mine.inode;
}

int File::Status(FileStatus* st) const {
  if (fd_ < 0) return kInvalidHandle;
  if (int err = Sys().StatOpen(fd_, st)) return DosErrorFromErrno(err);
  return kOk;
}

// Gathers the process numbers from /proc, then goes through each process's descriptors for one on
// the same device and inode that is open for writing. An empty list can also mean that this File
// is closed or /proc could not be read.
std::vector<File::Writer> File::OtherWriters() const {
  std::vector<Writer> writers;
  FileStatus mine;
  if (fd_ < 0 || Sys().StatOpen(fd_, &mine) != 0) return writers;
  std::vector<int> pids;
  auto each_pid = [](void* context, const char* name) {
    int pid = 0;
    for (const char* p = name; *p; ++p) {
      // Names that are not plain numbers, such as "self", are dropped. The bound is tested before
      // the multiplication, so `pid` never exceeds 1000000009 and fits a 32-bit int.
      if (*p < '0' || *p > '9' || pid > 100000000) return;
      pid = pid * 10 + (*p - '0');
    }
    if (pid > 0) static_cast<std::vector<int>*>(context)->push_back(pid);
  };
  if (Sys().ListDirectory("/proc", each_pid, &pids) != 0) return writers;
  const int self = static_cast<int>(::getpid());
  for (const int pid : pids) {
    // Descriptors this process itself holds on the file, through this File or another, do not
    // count.
    if (pid == self) continue;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::vector<std::string> fds;
    auto each_fd = [](void* context, const char* name) {
      // Keeps the descriptor numbers and leaves out "." and "..".
      if (name[0] >= '0' && name[0] <= '9')
        static_cast<std::vector<std::string>*>(context)->emplace_back(name);
    };
    // Another user's process cannot be looked into: it is passed over.
    if (Sys().ListDirectory((proc + "/fd").c_str(), each_fd, &fds) != 0) continue;
    for (const std::string& fd : fds) {
      FileStatus st;
      // Here links are followed, because each entry in /proc/PID/fd is a link and the file behind
      // it is what must match. A descriptor closed since the listing fails the call and is passed
      // over.
      if (Sys().StatPath((proc + "/fd/" + fd).c_str(), true, &st) != 0 ||
          st.device != mine.device || st.inode != mine.inode)
        continue;
      // "flags:" in fdinfo is the descriptor's open flags, in octal.
      const std::string info = ReadSmallFile(proc + "/fdinfo/" + fd);
      const std::size_t at = info.find("flags:");
      if (at == std::string::npos) continue;
      // 6 is the length of "flags:", and strtoul skips the blank after it. A value of 0100002
      // masked with O_ACCMODE leaves 2, O_RDWR, so it counts as a writer.
      const unsigned long flags = std::strtoul(info.c_str() + at + 6, nullptr, 8);
      if ((flags & O_ACCMODE) == O_RDONLY) continue;
      // If the process has ended by now the command is empty, but the process is still listed.
      std::string command = ReadSmallFile(proc + "/comm");
      while (!command.empty() && command.back() == '\n') command.pop_back();
      writers.push_back({pid, std::move(command)});
      // One writing descriptor is enough, so a process is listed once however many it holds.
      break;
    }
  }
  return writers;
}

}  // namespace files
