// DOS error numbers from errno values, and their words.
#include "files/doserror.h"

#include <cerrno>

namespace files {

// Two independent lookups: a switch turns an errno value into a DOS error number, and a scan of a
// constant table turns such a number into words. Neither changes any state.
int DosErrorFromErrno(int err, int otherwise) {
  // Errno values are positive, so the sign alone tells the two kinds apart: -33 comes back as 33,
  // whatever `otherwise` is.
  if (err < 0) return -err;  // a DOS error already
  switch (err) {
    case 0:
      return kOk;
    case EINTR:
      return kCancelled;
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
    // These ignore `otherwise`: a full disk met while creating a file gives 101, not 5.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case ENXIO:
    case ENODEV:
      return kInvalidDrive;
    default:
      return otherwise;  // EACCES, EPERM, EISDIR, EROFS, EEXIST, EIO, ...
  }
}

namespace {

struct Words {
  int code;
  std::string_view words;
};
// The words are string literals, so the view ErrorWords returns stays valid for the whole run.
constexpr Words kWords[] = {
    {kFileNotFound, "file not found"},          {kPathNotFound, "path not found"},
    {kTooManyOpenFiles, "too many open files"}, {kAccessDenied, "access denied"},
    {kInvalidHandle, "invalid file handle"},    {kInvalidDrive, "invalid drive"},
    {kLockViolation, "lock violation"},         {kDiskReadError, "disk read error"},
    {kDiskWriteError, "disk write error"},
};

}  // namespace

std::string_view ErrorWords(int code) {
  for (const Words& w : kWords)
    if (w.code == code) return w.words;
  // kOk and kCancelled have no row either, so 0 and 255 also end here; callers must tell them
  // apart beforehand.
  return "file error";
}

}  // namespace files
