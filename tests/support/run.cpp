// Test support implementation.
#include "tests/support/run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "console/cp437.h"

// POSIX leaves this declaration to the program; RunProgram reads it when a run inherits the
// environment.
extern char** environ;

namespace testsupport {

TempDir::TempDir() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sysopkit-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a zero
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make read-only leftovers removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The error code overload keeps the destructor from throwing when something cannot be removed.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string WithDir(std::string text, const TempDir& dir) {
  const std::string full = std::filesystem::canonical(dir.path()).string();
  // Moves on past the inserted path, so a path that itself contains DIR is not replaced again.
  for (std::size_t at = 0; (at = text.find("DIR", at)) != std::string::npos; at += full.size())
    text.replace(at, 3, full);
  return text;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::map<std::string, std::string> DirectoryContents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Directories are left out, and so is whatever lies inside them.
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path().string());
  }
  return files;
}

std::string Snapshot::Text(int column, int row, int length) const {
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  const std::string& r = rows[static_cast<std::size_t>(row - 1)];
  if (column < 1 || column > static_cast<int>(r.size())) return {};
  // substr cuts at the row's end: column 75 with length 80 gives the last 6 cells of an 80-cell
  // row.
  return r.substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

std::string Snapshot::Row(int row) const {
  std::string r = Text(1, row, 80);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

std::uint8_t Snapshot::Attr(int column, int row) const {
  // Unlike Text, a position outside the grid throws std::out_of_range.
  return attrs.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

std::string Snapshot::Screen() const {
  std::vector<std::string> lines;
  // Empty rows between lines of text stay, so line numbers in the result match the screen's rows.
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) lines.push_back(Row(r));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<Snapshot> ParseSnapshots(const std::string& text) {
  std::vector<Snapshot> snaps;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) != 0) continue;
    Snapshot s;
    char kind[16] = {};
    unsigned attr = 0;
    // For example, "=== 3 exit cursor 1,18 attr 07" gives number 3, kind "exit", column 1, row 18
    // and attribute 7. The width of 15 leaves room for the zero byte in kind.
    std::sscanf(line.c_str(), "=== %d %15s cursor %d,%d attr %x", &s.number, kind, &s.cursor_column,
                &s.cursor_row, &attr);
    s.attr = static_cast<int>(attr);
    s.kind = kind;
    // Converting from UTF-8 to CP437 leaves one byte for each cell, which lets Text index a row by
    // column.
    for (int r = 0; r < 25 && std::getline(in, line); ++r)
      s.rows.push_back(console::Utf8ToCp437(line));
    std::getline(in, line);  // ---
    for (int r = 0; r < 25 && std::getline(in, line); ++r) {
      std::vector<std::uint8_t> row;
      // Two hex digits make one cell: "071E" gives 0x07 and 0x1E.
      for (std::size_t c = 0; c + 1 < line.size(); c += 2)
        row.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(c, 2), nullptr, 16)));
      s.attrs.push_back(std::move(row));
    }
    snaps.push_back(std::move(s));
  }
  return snaps;
}

RunResult RunProgram(const std::string& program, const RunOptions& o) {
  if (o.cwd.empty()) throw std::runtime_error("RunProgram needs a working directory");
  TempDir scratch;
  std::string snap_path = scratch / "snapshots";
  std::string out_path = scratch / "stdout";
  std::string err_path = scratch / "stderr";
  // mkdtemp creates the directory for its owner only, so a program run as another user could not
  // write its snapshots there otherwise.
  if (o.uid >= 0 &&
      ::chown(scratch.path().c_str(), static_cast<uid_t>(o.uid), static_cast<gid_t>(o.gid)) != 0)
    throw std::runtime_error("chown of the scratch directory failed");

  std::vector<std::string> env_strings;
  if (o.inherit_env) {
    for (char** e = environ; *e; ++e) {
      // Settings from the test's own environment must not reach the program; only those added
      // below do.
      if (std::strncmp(*e, "SYSOPKIT_", 9) != 0) env_strings.emplace_back(*e);
    }
  } else {
    const char* path = std::getenv("PATH");
    env_strings.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
    env_strings.push_back("HOME=" + o.cwd);
  }
  env_strings.push_back("SYSOPKIT_CONSOLE=headless");
  env_strings.push_back("SYSOPKIT_SNAPSHOT=" + snap_path);
  env_strings.push_back("SYSOPKIT_KEYS=" + o.keys);
  if (!o.clock.empty()) env_strings.push_back("SYSOPKIT_CLOCK=" + o.clock);
  for (const auto& [k, v] : o.env) env_strings.push_back(k + "=" + v);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Pointers are taken once env_strings is complete, because a later push_back could move the
  // strings and leave them dangling.
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();  // no controlling terminal: the program cannot reach one
    // The files are opened before the user changes and before chdir, while the test's own rights
    // and directory still apply.
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 126 means the child could not be set up, and 127 that execve failed.
    if (in < 0 || out < 0 || err < 0 || ::chdir(o.cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The order matters: the user comes last, because a process that has given up root can no
    // longer change its groups or the files' owner.
    if (o.uid >= 0 && (::fchown(out, static_cast<uid_t>(o.uid), static_cast<gid_t>(o.gid)) != 0 ||
                       ::fchown(err, static_cast<uid_t>(o.uid), static_cast<gid_t>(o.gid)) != 0 ||
                       ::setgroups(0, nullptr) != 0 ||
                       ::setresgid(static_cast<gid_t>(o.gid), static_cast<gid_t>(o.gid),
                                   static_cast<gid_t>(o.gid)) != 0 ||
                       ::setresuid(static_cast<uid_t>(o.uid), static_cast<uid_t>(o.uid),
                                   static_cast<uid_t>(o.uid)) != 0))
      ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  RunResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_seconds);
  int status = 0;
  for (;;) {
    // Polls every 2 ms instead of blocking, so that the deadline can be enforced. A program that
    // overruns is killed and reaped, which normally gives exit code 128 + 9 = 137.
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.err = "timed out\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.exit_code = 128 + WTERMSIG(status);
  r.out = ReadFile(out_path);
  // Appended, so the "timed out" line stays ahead of what the program wrote itself.
  r.err += ReadFile(err_path);
  // The files must be read before returning, since scratch removes them when it goes out of scope.
  r.snapshots = ParseSnapshots(ReadFile(snap_path));
  return r;
}

}  // namespace testsupport
