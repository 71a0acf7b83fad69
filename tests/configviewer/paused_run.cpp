// The paused run: snapshots through a FIFO of one page, read a little at a
// time, so the program can never get more than a page ahead of the test.
#include "tests/configviewer/paused_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace cfgviewtest {
namespace {

// A snapshot is at least its header, 25 rows of 80 glyphs and a line end,
// "---", and 25 rows of 80 two-digit attributes and a line end.
constexpr std::size_t kMinSnapshotBytes = 25 * 81 + 4 + 25 * 161;
constexpr std::size_t kChunk = 256;

}  // namespace

PausedRun RunPausing(const std::string& program, const std::string& cwd, const std::string& keys,
                     int after, const std::function<void()>& between) {
  PausedRun result;
  testsupport::TempDir scratch;
  const std::string fifo = scratch / "snapshots";
  const std::string err_path = scratch / "stderr";
  if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  // Held open for the whole run, so the program's opens never block and
  // the pipe keeps its size.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader < 0) throw std::runtime_error("cannot open the snapshot FIFO");
  int size = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  if (size < 0 || static_cast<std::size_t>(size) + kChunk >= kMinSnapshotBytes) {
    ::close(reader);
    result.skipped = "the pipe cannot be made smaller than one snapshot";
    return result;
  }

  std::vector<std::string> env = {
      "PATH=/usr/bin:/bin",        "HOME=" + cwd,           "SYSOPKIT_CONSOLE=headless",
      "SYSOPKIT_SNAPSHOT=" + fifo, "SYSOPKIT_KEYS=" + keys, "SYSOPKIT_CLOCK=2000-01-01 00:00:00"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open("/dev/null", O_WRONLY);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }

  // Reads what is there; between the program's snapshots the pipe has no
  // writer and reads give 0, so the end of the run is the program's exit.
  std::string text;
  bool done_between = false;
  bool exited = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    char buf[kChunk];
    ssize_t n = ::read(reader, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (exited) {
      break;  // drained after the exit
    } else {
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;  // one more pass reads what is left
        continue;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        result.err = "timed out\n";
        exited = true;
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Snapshot `after` is whole once the header of the next one shows; the
    // program is then blocked in writing that next one.
    if (!done_between && text.find("=== " + std::to_string(after + 1) + " ") != std::string::npos) {
      done_between = true;
      between();
    }
  }
  ::close(reader);
  if (!done_between) result.skipped = "the run ended before snapshot " + std::to_string(after + 1);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  result.err += testsupport::ReadFile(err_path);
  result.snapshots = testsupport::ParseSnapshots(text);
  return result;
}

}  // namespace cfgviewtest
