// The controlling terminal: opening, keyboard mode, reads, writes, size.
#include "console/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace console {

Tty::~Tty() { Close(); }

bool Tty::Open() {
  // Two descriptions of the terminal: the reading one is non-blocking, so a
  // look for keys is one read(); the writing one blocks, so a frame is
  // written whole. Neither changes the flags of the shell's descriptors.
  in_ = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in_ < 0) return false;
  out_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  termios probe;
  if (out_ < 0 || ::tcgetattr(in_, &probe) != 0) {
    Close();
    return false;
  }
  return true;
}

bool Tty::EnterRaw() {
  if (in_ < 0 || raw_) return false;
  if (!saved_) {
    // The mode to hand back is the one the terminal has when the program
    // first takes it, read once: whatever the shell or another program sets
    // later (a shell may put back a stopped job's mode on fg) is never taken
    // for it, so the terminal is not left raw. A background job first waits,
    // stopped, for the foreground (tcdrain asks for it as tcsetattr does),
    // so the mode read is the foreground's, not that of the shell's line
    // editor at its prompt.
    while (::tcdrain(in_) != 0 && errno == EINTR) {
    }
    if (::tcgetattr(in_, &original_) != 0) return false;
    saved_ = true;
  }
  termios t = original_;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON);         // keys one at a time, not lines
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);  // the program echoes what it wants
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);         // Ctrl-V and Ctrl-O reach the program
  // Ctrl-C raises SIGINT, the console's Ctrl-Break; the suspend key (Ctrl-Z)
  // raises SIGTSTP, a stop as in any full-screen program.
  t.c_lflag |= ISIG;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON);  // Ctrl-S and Ctrl-Q reach the program
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter stays 13
  t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);                 // 8-bit input (UTF-8) stays whole
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed ahead stay in the buffer.
  if (::tcsetattr(in_, TCSANOW, &t) != 0) return false;
  raw_ = true;
  return true;
}

bool Tty::InputWaiting() const { return WaitReadable(0) == Wait::kReadable; }

void Tty::Restore(bool drain) {
  if (!raw_) return;
  ::tcsetattr(in_, drain ? TCSADRAIN : TCSANOW, &original_);
  raw_ = false;
}

void Tty::Close() {
  Restore(true);
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
  in_ = out_ = -1;
}

long Tty::WriteSome(const char* data, std::size_t size) const {
  ssize_t n = ::write(out_, data, size);
  if (n < 0 && errno == EINTR) return 0;
  if (n <= 0) return -1;
  return static_cast<long>(n);
}

bool Tty::WriteWithin(const char* data, std::size_t size, int timeout_ms) const {
  // Our own description of the terminal: making it non-blocking for a while
  // changes nothing the shell sees.
  const int flags = ::fcntl(out_, F_GETFL);
  if (flags < 0 || ::fcntl(out_, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  bool done = true;
  while (size > 0) {
    ssize_t n = ::write(out_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{out_, POLLOUT, 0};
      int r = ::poll(&p, 1, timeout_ms);
      if (r > 0 && (p.revents & POLLOUT)) continue;
      if (r < 0 && errno == EINTR) continue;
    }
    done = false;
    break;
  }
  ::fcntl(out_, F_SETFL, flags);
  return done;
}

long Tty::ReadAvailable(char* buffer, std::size_t size) const {
  for (;;) {
    ssize_t n = ::read(in_, buffer, size);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return -1;  // hung up
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

Tty::Wait Tty::WaitReadable(int timeout_ms) const {
  pollfd p{in_, POLLIN, 0};
  int r = ::poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR ? Wait::kInterrupted : Wait::kGone;
  if (r == 0) return Wait::kTimeout;
  if (p.revents & POLLIN) return Wait::kReadable;
  return Wait::kGone;  // POLLHUP or POLLERR without data
}

bool Tty::Size(int* columns, int* rows) const {
  winsize ws{};
  if (::ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

bool Tty::IsStderr() const {
  // /dev/tty is a device of its own; standard error is the same terminal
  // when it is a terminal of this process's session, the controlling one.
  if (out_ < 0 || !::isatty(2)) return false;
  pid_t session = ::tcgetsid(2);
  return session != -1 && session == ::getsid(0);
}

bool StandardOutputIsPipe() {
  struct stat st;
  return ::fstat(1, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace console
