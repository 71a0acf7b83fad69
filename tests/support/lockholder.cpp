/*
 * Forks a child that takes the lock and reports over one pipe, then blocks reading a second until
 * the parent closes its end. Release closes that end and collects the exit status, and the
 * destructor calls it too.
 */
#include "tests/support/lockholder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

LockHolder::LockHolder(const std::string& path, int command, off_t start, off_t length) {
  int ready[2], release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(release[1]);
    ::close(ready[0]);
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    char b = 'r';
    const bool locked =
        fd >= 0 && (command == kFlock ? ::flock(fd, LOCK_EX) == 0 : ::fcntl(fd, command, &fl) == 0);
    if (!locked || ::write(ready[1], &b, 1) != 1) ::_exit(1);
    ssize_t got = ::read(release[0], &b, 1);  // until the test closes its end
    ::_exit(got < 0 ? 1 : 0);
  }
  ::close(release[0]);
  ::close(ready[1]);
  if (pid_ < 0) {
    ::close(release[1]);
    ::close(ready[0]);
    return;
  }
  release_ = release[1];
  char b;
  // A child that fails exits without writing, so this read meets end of file and returns 0.
  holding_ = ::read(ready[0], &b, 1) == 1;
  ::close(ready[0]);
}

LockHolder::~LockHolder() { Release(); }

int LockHolder::Release() {
  if (release_ >= 0) {
    ::close(release_);
    release_ = -1;
  }
  if (pid_ > 0) {
    if (::waitpid(pid_, &status_, 0) != pid_) status_ = -1;
    // A second Release, such as the destructor's, skips both steps and returns the stored status.
    pid_ = -1;
  }
  return status_;
}

}  // namespace testsupport
