// The replacement: a new file written beside its target and put in the
// target's place by one rename. The new files not yet committed are in the
// list of names every way out removes (files/leftovers.h).
#pragma once

#include <string>
#include <string_view>

#include "files/file.h"
#include "files/leftovers.h"
#include "files/system.h"

namespace files {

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

  // Lets the system forget the cached pages of bytes `start` to `start +
  // length` of the file this replacement is to take the place of, so that
  // the rename has only its blocks to free: a hint, best given a part at a
  // time by the thread that writes a long new file while other work goes
  // on. The old file's data is unchanged; nothing is done without one, or
  // when the new file is the target itself. The old file is held open for
  // it until the commit or the abandon.
  void ForgetTargetCache(std::int64_t start, std::int64_t length);

  const std::string& target() const { return target_; }  // the POSIX path

 private:
  // Opens the target itself for writing and empties it, when it is still
  // the regular file of one name `seen` describes.
  int OpenInPlace(const FileStatus& seen, int* fd);
  // Locks the new file just made (`fd`) for as long as it is being written,
  // so other runs never take it for one left behind. 0, EAGAIN when another
  // run took it meanwhile, or the error.
  int LockTemporary(int fd);
  // Closes the target opened for ForgetTargetCache.
  void CloseTarget();

  std::string target_;
  std::string temp_;
  bool replaces_ = false;  // the target exists
  bool in_place_ = false;  // the target itself is being written
  unsigned target_uid_ = 0, target_gid_ = 0, target_mode_ = 0;
  int lock_fd_ = -1;                // the new file opened again, holding its lock until the rename
  PendingName* pending_ = nullptr;  // in the list RemoveTemporaries reads
  File old_;                        // the target, read by ForgetTargetCache
  bool old_opened_ = false;         // ForgetTargetCache has tried to open it
};

}  // namespace files
