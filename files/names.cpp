// Name operations through the installed System.
#include "files/names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "files/doserror.h"
#include "files/dospath.h"
#include "files/file.h"
#include "files/system.h"

namespace files {
namespace {

// Asked for at each use and never kept, so a System installed between two operations is the one
// the next operation reaches.
System& Sys() { return CurrentSystem(); }

// The name resolved and what stands under it, not followed: `*present`
// false (and 0) when nothing is there.
int LookAt(std::string_view dos_path, ResolvedPath* r, FileStatus* st, bool* present) {
  *present = false;
  *r = ResolvePath(dos_path);
  // An absent name is a success here with `*st` left unfilled, so callers must test `*present`
  // before they read the status.
  if (r->error == kFileNotFound) return kOk;
  if (r->error) return r->error;
  // The name can vanish between the lookup and this stat; ENOENT then counts as absent, just as if
  // the lookup had missed it.
  if (int err = Sys().StatPath(r->path.c_str(), false, st))
    return err == ENOENT ? kOk : DosErrorFromErrno(err);
  *present = true;
  return kOk;
}

// The part before the last slash: "a/b.dat" gives "a", "/b.dat" gives "/" and "b.dat" gives ".",
// so the result is never empty and can be opened.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int SyncDirectoryHolding(const std::string& posix_path) {
  const std::string dir = DirectoryOf(posix_path);
  int fd = -1;
  if (int err = Sys().Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &fd))
    return DosErrorFromErrno(err);
  int result = kOk;
  int err = Sys().Sync(fd);
  // A file system that cannot flush a directory has nothing to flush.
  if (err != 0 && err != EINVAL) result = DosErrorFromErrno(err, kDiskWriteError);
  // The descriptor is closed whether or not the flush worked, and only the flush's result is
  // reported.
  Sys().Close(fd);
  return result;
}

int SyncDirectoryOf(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  // A missing file is no obstacle: after a removal or a rename away, its directory still has a
  // change to flush.
  if (r.error == kPathNotFound) return r.error;
  return SyncDirectoryHolding(r.path);
}

int Rename(std::string_view old_dos_path, std::string_view new_dos_path) {
  ResolvedPath from = ResolvePath(old_dos_path);
  if (from.error) return from.error;
  ResolvedPath to = ResolvePath(new_dos_path);
  if (to.error == kOk) return kAccessDenied;  // a file of that name exists
  // kFileNotFound is the answer wanted: the directory is there, the name is free, and `to.path`
  // holds the path to create.
  if (to.error != kFileNotFound) return to.error;
  // The lookup above cannot see a file made after it; the kernel's own refusal to replace covers
  // that gap for the exact name.
  int err = Sys().RenameNoReplace(from.path.c_str(), to.path.c_str());
  if (err == 0) return kOk;
  if (err != EINVAL && err != ENOSYS) return DosErrorFromErrno(err);
  // No RENAME_NOREPLACE on this file system: a hard link cannot replace either.
  if (int e = Sys().Link(from.path.c_str(), to.path.c_str())) return DosErrorFromErrno(e);
  // Between the link and this unlink the file has both names. If the old one will not go, the new
  // one is taken back, so a failed rename leaves the file where it was; the first error is the one
  // returned.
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
    // These errors mean that a link cannot be made for this file or this pair of places, so
    // another method may work. Others, such as EACCES or ENOSPC, leave the flag false.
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
  // Both kOk and kFileNotFound go on, since the target may exist or not; only a missing directory
  // stops the call here.
  if (to.error == kPathNotFound) return to.error;
  if (int err = Sys().Rename(from.path.c_str(), to.path.c_str())) return DosErrorFromErrno(err);
  return kOk;
}

int RemoveAny(std::string_view dos_path) {
  ResolvedPath r;
  FileStatus st;
  bool present = false;
  // `e` is kOk when nothing is there, so this one return serves both the failure and the empty
  // case, and `st` is filled below it.
  if (int e = LookAt(dos_path, &r, &st, &present); e || !present) return e;
  // The status is the name's own, so a link to a directory is unlinked as a link. A directory that
  // still has entries makes RemoveDirectory fail, and that error is returned.
  int err = S_ISDIR(st.mode) ? Sys().RemoveDirectory(r.path.c_str()) : Sys().Unlink(r.path.c_str());
  if (err != 0 && err != ENOENT) return DosErrorFromErrno(err);
  return kOk;
}

bool IsExtraName(std::string_view extra_dos_path, std::string_view dos_path,
                 std::string* extra_path) {
  ResolvedPath extra = ResolvePath(extra_dos_path);
  ResolvedPath main = ResolvePath(dos_path);
  if (extra.error || main.error) return false;
  FileStatus a, b;
  if (Sys().StatPath(extra.path.c_str(), false, &a) != 0 ||
      Sys().StatPath(main.path.c_str(), false, &b) != 0)
    return false;
  // An inode number is unique only within its device, so both are compared. Equal paths are
  // refused because two DOS spellings may resolve to one name, and RemoveExtraName would then
  // delete the file's only name.
  if (!S_ISREG(a.mode) || !S_ISREG(b.mode) || a.device != b.device || a.inode != b.inode ||
      extra.path == main.path)
    return false;
  if (extra_path) *extra_path = std::move(extra.path);
  return true;
}

int RemoveExtraName(std::string_view extra_dos_path, std::string_view dos_path, bool* removed) {
  *removed = false;
  std::string extra;
  // kOk with `*removed` false also covers names that could not be resolved or examined, so the
  // return value alone does not tell that a name went.
  if (!IsExtraName(extra_dos_path, dos_path, &extra)) return kOk;
  if (int err = Sys().Unlink(extra.c_str())) return DosErrorFromErrno(err);
  *removed = true;
  return kOk;
}

int ClearForCreate(std::string_view dos_path, bool* removed_file) {
  if (removed_file) *removed_file = false;
  ResolvedPath r;
  FileStatus st;
  bool present = false;
  if (int e = LookAt(dos_path, &r, &st, &present); e || !present) return e;
  if (S_ISDIR(st.mode)) return kAccessDenied;
  // The read-only check applies to a regular file with one name. With nlink 2 the unlink goes
  // ahead, as the bytes live on under the other name.
  if (S_ISREG(st.mode) && st.nlink == 1 && IsReadOnly(st)) return kAccessDenied;
  int err = Sys().Unlink(r.path.c_str());
  if (err != 0 && err != ENOENT) return DosErrorFromErrno(err);
  // False when someone else removed the file first (ENOENT), and for links, FIFOs and files with a
  // second name, whose removal lost no file contents.
  if (removed_file) *removed_file = err == 0 && S_ISREG(st.mode) && st.nlink == 1;
  return kOk;
}

int Erase(std::string_view dos_path) {
  ResolvedPath r = ResolvePath(dos_path);
  if (r.error) return r.error;
  FileStatus st;
  if (int err = Sys().StatPath(r.path.c_str(), false, &st)) return DosErrorFromErrno(err);
  // A link's own permission bits say nothing about its target, so a link skips the read-only test
  // and is itself erased.
  if (S_ISDIR(st.mode) || (!S_ISLNK(st.mode) && IsReadOnly(st))) return kAccessDenied;
  if (int err = Sys().Unlink(r.path.c_str())) return DosErrorFromErrno(err);
  return kOk;
}

}  // namespace files
