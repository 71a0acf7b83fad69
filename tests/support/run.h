// Test support: temporary directories, file helpers, and running a built
// program on the headless console with parsed screen snapshots.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh directory under TMPDIR (or /tmp), removed with its contents when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// `text` with each "DIR" replaced by the directory's full path as the
// program sees it (links resolved), for messages that name files.
std::string WithDir(std::string text, const TempDir& dir);

std::string ReadFile(const std::string& path);  // "" when missing
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
// All regular files of a directory with their contents, for "nothing else
// changed" checks.
std::map<std::string, std::string> DirectoryContents(const std::string& dir);

// One screen snapshot written by the headless backend.
struct Snapshot {
  int number = 0;
  std::string kind;  // "wait" or "exit"
  int cursor_column = 0, cursor_row = 0;
  int attr = 0;
  std::vector<std::string> rows;                 // 25 rows of 80 CP437 bytes
  std::vector<std::vector<std::uint8_t>> attrs;  // 25 rows of 80 attributes

  // Bytes of `row` (1-based) from `column` on, `length` cells.
  std::string Text(int column, int row, int length) const;
  // The row with trailing blanks removed.
  std::string Row(int row) const;
  std::uint8_t Attr(int column, int row) const;
  // The whole screen as 25 trimmed rows joined by '\n', trailing empty rows
  // dropped: convenient for golden comparisons.
  std::string Screen() const;
};

struct RunResult {
  int exit_code = -1;  // 128 + signal number when killed by a signal
  std::string out, err;
  std::vector<Snapshot> snapshots;
  const Snapshot& last() const { return snapshots.back(); }
};

struct RunOptions {
  std::vector<std::string> args;
  std::string cwd;                            // required: the test's temporary directory
  std::string keys;                           // SYSOPKIT_KEYS
  std::string clock = "2000-01-01 00:00:00";  // SYSOPKIT_CLOCK ("" for the real clock)
  std::map<std::string, std::string> env;     // further variables
  bool inherit_env = false;                   // otherwise only PATH, HOME and the settings are set
  int timeout_seconds = 20;
  // Run as this user and group (no supplementary groups) rather than as the
  // test's own; needs root. The files of the run's own output are theirs.
  int uid = -1, gid = -1;
};

// Runs `program` on the headless console (SYSOPKIT_CONSOLE=headless) with its
// standard input from /dev/null and returns what happened.
RunResult RunProgram(const std::string& program, const RunOptions& options);

// Parses a snapshot file's text.
std::vector<Snapshot> ParseSnapshots(const std::string& text);

}  // namespace testsupport
