// Another process holding a write lock on a range of a file, as the host
// or another program would, until the test lets it go.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class LockHolder {
 public:
  // `command` is F_SETLK (a classic record lock), F_OFD_SETLK (an
  // open-file-description lock) or kFlock (flock(LOCK_EX) on the whole
  // file, start and length unused); a `length` of 0 runs to any end.
  // Returns once the lock is held, or the child failed to take it (see
  // holding).
  static constexpr int kFlock = -1;
  LockHolder(const std::string& path, int command, off_t start, off_t length);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool holding() const { return holding_; }
  // Lets the lock go and waits for the child: its exit status, 0 when it
  // held the lock throughout and ended cleanly.
  int Release();

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the write end the child waits on
  bool holding_ = false;
  int status_ = -1;
};

}  // namespace testsupport
