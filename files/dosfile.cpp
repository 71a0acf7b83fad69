// DOS file semantics on POSIX.
#include "files/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace files {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// Finds `name` in `dir` (the POSIX directory, "" for the current one)
// without regard to case. Every spelling of a name must reach the same file,
// so when several entries differ only in case the first in sorted order is
// taken, whichever spelling was asked for. A directory that cannot be listed
// still finds the exact name.
bool FindEntry(const std::string& dir, std::string_view name, std::string* found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) {
    struct stat st;
    if (::lstat(Join(dir, name).c_str(), &st) != 0) return false;
    *found = std::string(name);
    return true;
  }
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    if (!EqualNoCase(e->d_name, name)) continue;
    if (!any || std::string_view(e->d_name) < std::string_view(*found)) *found = e->d_name;
    any = true;
  }
  ::closedir(d);
  return any;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The read-only attribute: no write permission bit at all. Root's ability
// to write anyway does not count.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

int OpenChecked(const std::string& path, int flags, mode_t mode, int* fd_out) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  *fd_out = fd;
  return kOk;
}

}  // namespace

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskWriteError;
    case ENXIO: case ENODEV: return kInvalidDrive;
    default: return kAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, EEXIST, ETXTBSY, ...
  }
}

ResolvedPath ResolvePath(std::string_view dos_path) {
  std::string p(dos_path);
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    p.erase(0, 2);
  }
  for (char& c : p)
    if (c == '\\') c = '/';
  ResolvedPath r;
  if (p.empty()) {
    r.error = kFileNotFound;
    return r;
  }
  std::vector<std::string_view> parts;
  std::string_view rest(p);
  bool absolute = !rest.empty() && rest[0] == '/';
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    if (slash == std::string_view::npos) slash = rest.size();
    parts.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
  std::string dir = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (last && i > 0) {
        // A trailing separator names the directory itself.
        r.path = dir;
        return r;
      }
      continue;
    }
    if (part == "." || part == "..") {
      dir = Join(dir, part);
      continue;
    }
    std::string found;
    if (!FindEntry(dir, part, &found)) {
      r.path = Join(dir, part);
      for (std::size_t j = i + 1; j < parts.size(); ++j) r.path = Join(r.path, parts[j]);
      r.error = last ? kFileNotFound : kPathNotFound;
      return r;
    }
    dir = Join(dir, found);
    if (!last && !IsDirectory(dir)) {
      r.path = dir;
      for (std::size_t j = i + 1; j < parts.size(); ++j) r.path = Join(r.path, parts[j]);
      r.error = kPathNotFound;
      return r;
    }
  }
  r.path = dir;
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = other.position_;
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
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
  if (int e = OpenChecked(r.path, O_RDONLY, 0, &fd)) return e;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  return Adopt(fd, std::move(r.path));
}

int File::OpenReadWrite(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return r.error;
  struct stat st;
  if (::stat(r.path.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return kAccessDenied;
  int fd = -1;
  if (int e = OpenChecked(r.path, O_RDWR, 0, &fd)) return e;
  return Adopt(fd, std::move(r.path));
}

int File::Create(std::string_view dos_path) {
  if (fd_ >= 0) Close();
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kPathNotFound) return r.error;
  if (r.error == kOk) {
    struct stat st;
    if (::stat(r.path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st)))
      return kAccessDenied;
  }
  int fd = -1;
  if (int e = OpenChecked(r.path, O_RDWR | O_CREAT | O_TRUNC, 0666, &fd)) return e;
  return Adopt(fd, std::move(r.path));
}

int File::ReadSome(void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return kInvalidHandle;
  ssize_t k;
  do {
    k = ::read(fd_, buffer, n);
  } while (k < 0 && errno == EINTR);
  if (k < 0) return errno == EBADF ? kInvalidHandle : kDiskReadError;
  *got = static_cast<std::size_t>(k);
  position_ += k;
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
    ssize_t k = ::write(fd_, p + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return (k < 0 && errno == EBADF) ? kInvalidHandle : kDiskWriteError;
    done += static_cast<std::size_t>(k);
    position_ += k;
  }
  return kOk;
}

int File::Seek(std::int64_t position) {
  if (fd_ < 0) return kInvalidHandle;
  if (position < 0) return kDiskReadError;
  if (::lseek(fd_, position, SEEK_SET) < 0) return DosErrorFromErrno(errno);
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
  struct stat st;
  if (::fstat(fd_, &st) != 0) return DosErrorFromErrno(errno);
  *size = st.st_size;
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
  if (::fsync(fd_) != 0) {
    // Devices and special files cannot be synced; that is not a failure.
    if (errno == EINVAL || errno == EROFS) return kOk;
    return kDiskWriteError;
  }
  return kOk;
}

int File::Close() {
  if (fd_ < 0) return kInvalidHandle;
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return kDiskWriteError;
  return kOk;
}

int Rename(std::string_view old_dos_path, std::string_view new_dos_path) {
  ResolvedPath from = ResolvePath(old_dos_path);
  if (from.error) return from.error;
  ResolvedPath to = ResolvePath(new_dos_path);
  if (to.error == kOk) return kAccessDenied;  // a file of that name exists
  if (to.error != kFileNotFound) return to.error;
  if (::renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) == 0)
    return kOk;
  if (errno != EINVAL && errno != ENOSYS) return DosErrorFromErrno(errno);
  // No RENAME_NOREPLACE on this file system: a hard link cannot replace either.
  if (::link(from.path.c_str(), to.path.c_str()) != 0) return DosErrorFromErrno(errno);
  if (::unlink(from.path.c_str()) != 0) {
    int e = errno;
    ::unlink(to.path.c_str());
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
  if (::link(from.path.c_str(), to.path.c_str()) != 0) {
    int e = errno;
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
  if (::rename(from.path.c_str(), to.path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kOk;
}

int Erase(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return r.error;
  struct stat st;
  if (::lstat(r.path.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) return kAccessDenied;
  if (::unlink(r.path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kOk;
}

int SyncDirectoryOf(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error == kPathNotFound) return r.error;
  std::string dir = r.path;
  std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
  } else if (slash == 0) {
    dir = "/";
  } else {
    dir.resize(slash);
  }
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  int result = kOk;
  if (::fsync(fd) != 0 && errno != EINVAL) result = kDiskWriteError;
  ::close(fd);
  return result;
}

}  // namespace files
