// The file layer's calls passed straight to POSIX, errno returned as it is:
// one system call each, but two for ClearNonBlocking, SetAppend and
// CreationMask, and a directory's open, reads and close for ListDirectory.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "files/system.h"

namespace files {
namespace {

// Must be called straight after the failing call, before another library call can overwrite errno.
int Errno() { return errno; }

// A lock request of `type` over `length` bytes from `start` (0: to any end).
struct flock Range(int type, std::int64_t start, std::int64_t length) {
  // The braces zero l_pid, which the open-file-description lock commands require; any other value
  // there makes them fail with EINVAL.
  struct flock fl {};
  fl.l_type = static_cast<short>(type);
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fl;
}

void Fill(const struct stat& st, FileStatus* out) {
  out->mode = st.st_mode;
  out->nlink = st.st_nlink;
  out->uid = st.st_uid;
  out->gid = st.st_gid;
  out->size = st.st_size;
  out->device = st.st_dev;
  out->inode = st.st_ino;
}

class Posix final : public System {
 public:
  int Open(const char* path, int flags, unsigned mode, int* fd) override {
    *fd = ::open(path, flags, static_cast<mode_t>(mode));
    return *fd < 0 ? Errno() : 0;
  }
  // `name_template` must be writable and end in six X characters, which are overwritten with the
  // name chosen. The file is created exclusively, so an existing one is never opened.
  int CreateTemporary(char* name_template, int* fd) override {
    *fd = ::mkostemp(name_template, O_CLOEXEC);
    return *fd < 0 ? Errno() : 0;
  }
  int Close(int fd) override { return ::close(fd) != 0 ? Errno() : 0; }
  // A short read is passed on as it is: 0 returned with `*got` 0 is the end of the file for a
  // nonzero `n`, while an error also sets `*got` to 0.
  int Read(int fd, void* buffer, std::size_t n, std::size_t* got) override {
    ssize_t k = ::read(fd, buffer, n);
    *got = k > 0 ? static_cast<std::size_t>(k) : 0;
    return k < 0 ? Errno() : 0;
  }
  // Success may cover only part of the bytes: with `n` 4096 and `*done` 1000, the caller still has
  // 3096 to write.
  int Write(int fd, const void* buffer, std::size_t n, std::size_t* done) override {
    ssize_t k = ::write(fd, buffer, n);
    *done = k > 0 ? static_cast<std::size_t>(k) : 0;
    return k < 0 ? Errno() : 0;
  }
  int Seek(int fd, std::int64_t position) override {
    return ::lseek(fd, position, SEEK_SET) < 0 ? Errno() : 0;
  }
  int Truncate(int fd, std::int64_t size) override {
    return ::ftruncate(fd, size) != 0 ? Errno() : 0;
  }
  int Sync(int fd) override { return ::fsync(fd) != 0 ? Errno() : 0; }
  int DataSync(int fd) override { return ::fdatasync(fd) != 0 ? Errno() : 0; }
  int DropCache(int fd, std::int64_t start, std::int64_t length) override {
    // posix_fadvise returns the error number itself and does not set errno, so its result is
    // passed on directly.
    return ::posix_fadvise(fd, start, length, POSIX_FADV_DONTNEED);
  }
  int StartWriteback(int fd, std::int64_t start, std::int64_t length) override {
    // Only starts writing the dirty pages of the range; it neither waits for them nor flushes
    // metadata, so it does not replace Sync or DataSync.
    return ::sync_file_range(fd, start, length, SYNC_FILE_RANGE_WRITE) != 0 ? Errno() : 0;
  }
  int ClearNonBlocking(int fd) override {
    int fl = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is dropped, keeping O_APPEND for instance.
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return Errno();
    return 0;
  }
  int SetAppend(int fd) override {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_APPEND) != 0) return Errno();
    return 0;
  }
  int StatOpen(int fd, FileStatus* out) override {
    struct stat st;
    if (::fstat(fd, &st) != 0) return Errno();
    Fill(st, out);
    return 0;
  }
  int StatPath(const char* path, bool follow, FileStatus* out) override {
    struct stat st;
    // Without `follow` a symbolic link is described itself, which is what lets callers remove a
    // link and not its target.
    if ((follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0) return Errno();
    Fill(st, out);
    return 0;
  }
  int ChangeOwner(int fd, unsigned uid, unsigned gid) override {
    return ::fchown(fd, uid, gid) != 0 ? Errno() : 0;
  }
  int ChangeMode(int fd, unsigned mode) override {
    return ::fchmod(fd, static_cast<mode_t>(mode)) != 0 ? Errno() : 0;
  }
  int SetLock(int fd, bool open_file, int type, std::int64_t start, std::int64_t length) override {
    struct flock fl = Range(type, start, length);
    // With `open_file` the lock belongs to the open file description and conflicts even within
    // this process. Otherwise it belongs to the process, which loses it when it closes any
    // descriptor of the file. Neither command waits: a conflict returns EAGAIN or EACCES.
    return ::fcntl(fd, open_file ? F_OFD_SETLK : F_SETLK, &fl) != 0 ? Errno() : 0;
  }
  int TestLock(int fd, bool open_file, int type, std::int64_t start, std::int64_t length,
               bool* conflict, long* holder) override {
    struct flock fl = Range(type, start, length);
    // The call overwrites `fl` with a lock that stands in the way, or sets only its type to
    // F_UNLCK when the request could be granted.
    if (::fcntl(fd, open_file ? F_OFD_GETLK : F_GETLK, &fl) != 0) return Errno();
    *conflict = fl.l_type != F_UNLCK;
    // An open-file-description lock has no owning process and reports a pid of -1, so `*holder`
    // may be -1 although `*conflict` is true.
    if (holder) *holder = *conflict && fl.l_pid > 0 ? long{fl.l_pid} : -1;
    return 0;
  }
  int Flock(int fd, int operation) override {
    // LOCK_NB is added to every request but an unlock, so a lock held elsewhere gives EWOULDBLOCK
    // at once and never blocks the caller.
    return ::flock(fd, operation == LOCK_UN ? LOCK_UN : operation | LOCK_NB) != 0 ? Errno() : 0;
  }
  int Rename(const char* from, const char* to) override {
    return ::rename(from, to) != 0 ? Errno() : 0;
  }
  int RenameNoReplace(const char* from, const char* to) override {
    // An existing target gives EEXIST. A file system without the flag gives EINVAL, on which the
    // caller can fall back to a hard link.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0 ? Errno() : 0;
  }
  int Link(const char* from, const char* to) override {
    return ::link(from, to) != 0 ? Errno() : 0;
  }
  int Unlink(const char* path) override { return ::unlink(path) != 0 ? Errno() : 0; }
  int RemoveDirectory(const char* path) override { return ::rmdir(path) != 0 ? Errno() : 0; }
  // `each` runs while the directory is open and is also given "." and ".."; it must copy a name it
  // wants to keep, as the next read may overwrite it.
  int ListDirectory(const char* path, void (*each)(void*, const char*), void* context) override {
    DIR* d = ::opendir(path);
    if (!d) return Errno();
    while (dirent* e = ::readdir(d)) each(context, e->d_name);
    ::closedir(d);
    return 0;
  }
  std::int64_t MonotonicNs() override {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying so the product is formed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
  void Pause(std::int64_t nanoseconds) override {
    // nanosleep wants the nanosecond part below one second, so 1500000000 is split into 1 s and
    // 500000000 ns. A signal can end the sleep early, and the rest is not slept.
    struct timespec ts {
      static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)
    };
    ::nanosleep(&ts, nullptr);
  }
  unsigned CreationMask() override {
    // The mask can be read only by setting one, so 0 is put in and the old value restored at once.
    // It belongs to the whole process.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
};

Posix g_posix;
// Never null, so CurrentSystem can dereference it unchecked.
System* g_current = &g_posix;

}  // namespace

System& PosixSystem() { return g_posix; }
System& CurrentSystem() { return *g_current; }

// Null brings back the POSIX system. The previous one is returned so the caller can reinstall it
// later; the pointer is not owned, so the object must outlive its installation.
System* InstallSystem(System* system) {
  System* before = g_current;
  g_current = system ? system : &g_posix;
  return before;
}

}  // namespace files
