// --help and --version texts, and answering them before the console starts.
#include "console/help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/version.h"

namespace console {
namespace {

// The settings every program's console reads.
constexpr std::string_view kSettings =
    "  SYSOPKIT_CONSOLE   terminal or headless; by default the terminal, headless\n"
    "                     for programs that read no keys when there is none\n"
    "  SYSOPKIT_KEYS      headless: the keys to type, e.g. Y or {esc}\n"
    "  SYSOPKIT_SNAPSHOT  headless: a file that gets a snapshot of the screen at\n"
    "                     every key wait and at exit\n"
    "  SYSOPKIT_CLOCK     a fixed clock, YYYY-MM-DD HH:MM:SS\n"
    "  SYSOPKIT_ATTR      headless: the start-up text attribute in hex (07)\n"
    "  SYSOPKIT_ICE       1 shows blink as a bright background\n";

// The keys every program that reads keys gives the same meaning on a
// terminal.
constexpr std::string_view kKeys =
    "  Ctrl-C     Ctrl-Break: the run ends with ^C\n"
    "  Ctrl-Z     stops the program with the terminal restored; fg goes on\n"
    "             and redraws the screen (Ctrl-Z is never a key it reads)\n";

// One row of the shared exit status list. The code is text because a row may be a pattern such as
// 128+N. A meaning that runs over two lines carries its own nine-space indent after the line
// break, as AddExitCode copies it unchanged.
struct ExitCode {
  std::string_view code;
  std::string_view meaning;
  bool interactive_only;
  bool screen_only = false;  // only programs that draw on the console give it
};

// The exit codes every program shares; a program's own (the file it reports
// as not found among them) come after 0.
constexpr ExitCode kExitCodes[] = {
    {"3", "path not found: a directory on the way is missing", false},
    {"5",
     "access denied: no permission, a read-only file, or a link or\n         special file where a "
     "file is written",
     false},
    {"33", "lock violation: another program kept the file locked", false},
    {"64",
     "standard output is a pipe and no SYSOPKIT_CONSOLE setting: the screen\n"
     "         is drawn on the terminal; msgrender writes text to standard output",
     true},
    {"69", "no usable terminal, and no headless setting", true},
    {"100", "disk read error: a record read ran past the end of the file", false},
    {"101", "disk write error: a failed or short write (disk full)", false},
    {"255", "stopped with Ctrl-C (Ctrl-Break)", false, true},
    {"128+N", "ended by signal N (143 SIGTERM, 129 SIGHUP), terminal restored", false},
};

void AddExitCode(std::string& out, std::string_view code, std::string_view meaning) {
  out += "  ";
  out += code;
  // With the two leading spaces, the meaning starts after nine characters: "64" gets five spaces,
  // "128+N" two. The size test keeps the unsigned subtraction from wrapping, and a code of seven
  // or more characters still gets one space.
  out.append(code.size() < 7 ? 7 - code.size() : 1, ' ');
  out += meaning;
  out += '\n';
}

}  // namespace

// Copies the program's description, files and environment as they stand, so each must end in a
// newline to keep the blank line before the next heading and to start the shared settings on a
// line of their own. Only exit_codes is taken apart and laid out again, so its last newline is
// optional.
std::string HelpText(const ProgramHelp& help) {
  std::string out = "Usage: ";
  out += help.name;
  if (!help.synopsis.empty()) {
    out += ' ';
    out += help.synopsis;
  }
  // Seven spaces, the width of "Usage: ", put the second form under the first.
  out += "\n       ";
  out += help.name;
  out += " --help | --version\n\n";
  out += help.description;
  out += "\nFiles:\n";
  out += help.files;
  // A program that reads no setting has no such section.
  if (!help.environment.empty() || help.on_screen) {
    out += "\nEnvironment:\n";
    out += help.environment;
    if (help.on_screen) out += kSettings;
  }
  if (help.interactive) {
    out += "\nKeys:\n";
    out += kKeys;
  }
  out += "\nExit status:\n";
  AddExitCode(out, "0", "the run finished");
  for (std::string_view line = help.exit_codes; !line.empty();) {
    const std::size_t end = line.find('\n');
    const std::string_view entry = line.substr(0, end);
    // The first space parts code from meaning, so "2 file not found" gives "2" and "file not
    // found"; a space in front marks a continuation.
    const std::size_t gap = entry.find(' ');
    if (gap == 0) {
      // A further line of the meaning above: under its first.
      out.append(9, ' ');
      // For a line of spaces alone the search gives npos; capped at the size, substr yields an
      // empty text instead of throwing.
      out += entry.substr(std::min(entry.find_first_not_of(' '), entry.size()));
      out += '\n';
    } else {
      AddExitCode(out, entry.substr(0, gap), entry.substr(gap + 1));
    }
    // The last line may lack a newline. Without this case npos + 1 would wrap to 0 and the loop
    // would take the same line forever.
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
  }
  for (const ExitCode& e : kExitCodes) {
    if (e.interactive_only && !help.interactive) continue;
    if (e.screen_only && !help.on_screen) continue;
    AddExitCode(out, e.code, e.meaning);
  }
  return out;
}

std::string VersionText(std::string_view name) {
  std::string out(name);
  out += " (sysopkit) ";
  out += kVersion;
  out += '\n';
  return out;
}

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramHelp& help) {
  // Also guards the reads of argv[1] below.
  if (argc != 2) return std::nullopt;
  std::string text;
  if (std::strcmp(argv[1], "--help") == 0) {
    text = HelpText(help);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    text = VersionText(help.name);
  } else {
    return std::nullopt;
  }
  // fwrite may only fill the buffer, so a full disk can first show up in the flush; both must
  // succeed for 0.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 101;
}

}  // namespace console
