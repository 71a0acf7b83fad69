// DOS path names on a POSIX file system: the one parser of drive letters and
// backslashes, and the lookup that matches each name without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace files {

// A DOS name in POSIX form, looked up nowhere: a drive prefix "X:" dropped
// and backslashes made slashes.
std::string PosixForm(std::string_view dos_path);

// A DOS path turned into a POSIX path. Backslashes become slashes, a drive
// prefix "X:" is dropped, and each existing component is matched without
// regard to case (an exact match wins). `error` is 0 when the whole path
// exists, 2 when only the last component is missing (then `path` ends in the
// name as given), 3 when a directory on the way is missing.
struct ResolvedPath {
  std::string path;
  int error = 0;
};
ResolvedPath ResolvePath(std::string_view dos_path);

}  // namespace files
