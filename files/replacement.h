// The replacement: a new file written beside its target and put in the
// target's place by one rename, and the registry of the new files not yet
// committed, which is removed on every way out.
#pragma once

#include <string>
#include <string_view>

#include "files/file.h"
#include "files/system.h"

namespace files {

// Removes the temporary files of replacements that were begun and not yet
// committed. Async-signal-safe, so the console calls it on every way out,
// signals included.
void RemoveTemporaries();

// A new file beside a target name that takes the target's place in one
// rename when committed: readers see the old file or the whole new one, and
// a failure before the commit leaves the old file as it was. The new file
// keeps the replaced file's owner, group and permission bits. A target that
// is a link, a directory or anything but a regular file is refused with 5,
// and so is a read-only one. Where no new file may be made in the directory
// but the target is a regular file of one name that may be written, the
// target itself is emptied and written, and the commit flushes it.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();  // abandons an uncommitted replacement

  // Creates the new file, open for writing in `file`.
  int Begin(std::string_view dos_path, File* file);
  // Flushes and closes `file`, then renames it over the target and flushes
  // the directory.
  int Commit(File* file);
  // Closes `file` and removes the new file; the target stays as it was.
  void Abandon(File* file);

  const std::string& target() const { return target_; }  // the POSIX path

 private:
  // Opens the target itself for writing and empties it, when it is still
  // the regular file of one name `seen` describes.
  int OpenInPlace(const FileStatus& seen, int* fd);

  std::string target_;
  std::string temp_;
  bool replaces_ = false;  // the target exists
  bool in_place_ = false;  // the target itself is being written
  unsigned target_uid_ = 0, target_gid_ = 0, target_mode_ = 0;
  int slot_ = -1;  // in the table RemoveTemporaries reads
};

}  // namespace files
