// DOS error numbers: the numbers every file operation returns (0 for
// success), the one mapping from an errno value to them, and the words a
// failure line gives for each.
#pragma once

#include <string_view>

namespace files {

enum DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kLockViolation = 33,    // another program holds a lock for longer than the wait
  kDiskReadError = 100,   // a read that runs past the end of the file
  kDiskWriteError = 101,  // a failed or short write
};

// Not a DOS error: a wait (for a lock, or an interrupted call) given up
// because the cancel check said so. The console turns it into Ctrl-Break.
inline constexpr int kCancelled = 255;

// The DOS error of a failed call. A DOS error the System gave in place of
// an errno value (see InjectedError) is kept; an interrupted call that was
// given up is kCancelled; an errno value that names a DOS error becomes it
// (ENOENT 2, ENOTDIR 3, ENOSPC 101, ...); any other becomes `otherwise`, the
// operation's own: 5 for opening and naming, 100 for a read, 101 for a
// write, a flush or a close.
int DosErrorFromErrno(int err, int otherwise = kAccessDenied);

// The DOS error in words: "file not found" for 2; "file error" for a number
// without words of its own.
std::string_view ErrorWords(int code);

}  // namespace files
