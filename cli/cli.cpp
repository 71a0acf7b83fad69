// sysopkit's start: --help and --version, -C DIR, the command table, and the
// console the programs' file procedures report their failures through.
#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/help.h"
#include "console/console.h"
#include "datetime/datetime.h"
#include "files/doserror.h"
#include "files/dospath.h"
#include "files/errors.h"
#include "files/locks.h"
#include "files/replacement.h"

namespace cli {
namespace {

struct Command {
  std::string_view name;
  int (*run)(Words words);
};
// help last: the command a --help after any other stands for.
constexpr std::array<Command, 8> kCommands = {{
    {"users", Users},
    {"config", Config},
    {"lastcaller", LastCaller},
    {"votes", Votes},
    {"messages", Messages},
    {"pack", Pack},
    {"check", Check},
    {"help", Help},
}};
static_assert(kCommands.back().name == "help");

// One line on standard error; the words and names it quotes from the
// command line and the file system are shown escaped, as every failure
// line's names are.
void Say(std::string_view line) {
  std::string text = "sysopkit: ";
  text += files::PrintableName(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

int UsageError(std::string_view why) {
  Say(std::string(why) + " (sysopkit help shows the usage)");
  return kUsageExit;
}

int Refuse(std::string_view why) {
  Out::Flush();
  Say(why);
  return kUsageExit;
}

bool TakeFlag(Words& words, std::string_view flag) {
  bool found = false;
  for (auto it = words.begin(); it != words.end();) {
    if (*it == flag) {
      found = true;
      it = words.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

bool TakeFormat(Words& words, bool json, bool csv, Format* format, int* exit_code) {
  const bool want_json = TakeFlag(words, "--json");
  const bool want_csv = TakeFlag(words, "--csv");
  *format = Format::kText;
  if ((want_json && !json) || (want_csv && !csv)) {
    *exit_code = UsageError(std::string("this command has no ") + (want_json ? "--json" : "--csv"));
    return false;
  }
  if (want_json && want_csv) {
    *exit_code = UsageError("--json and --csv cannot be given together");
    return false;
  }
  if (want_json) *format = Format::kJson;
  if (want_csv) *format = Format::kCsv;
  return true;
}

bool NoOptionsLeft(const Words& words, int* exit_code) {
  for (const std::string& w : words) {
    if (w.size() > 1 && w[0] == '-') {
      *exit_code = UsageError("unknown option '" + w + "'");
      return false;
    }
  }
  return true;
}

std::string IsoTime(std::int32_t seconds) {
  datetime::DateTimeRec dt;
  datetime::SecondsToDateTime(seconds, dt);
  char text[48];  // room for six fields of five digits
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned{dt.year},
                unsigned{dt.month}, unsigned{dt.day}, unsigned{dt.hour}, unsigned{dt.minute},
                unsigned{dt.second});
  return text;
}

int Main(int argc, char** argv) {
  if (const auto code = console::AnswerHelpOrVersion(argc, argv, ProgramHelpText())) return *code;
  Words words(argv + 1, argv + argc);
  // -C DIR (or -CDIR) before the command: the board's directory.
  std::string directory;
  while (!words.empty() && words.front().starts_with("-C")) {
    if (words.front() == "-C") {
      if (words.size() < 2) return UsageError("-C needs a directory");
      directory = words[1];
      words.erase(words.begin(), words.begin() + 2);
    } else {
      directory = words.front().substr(2);
      words.erase(words.begin());
    }
  }
  if (words.empty()) return UsageError("no command given");
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (c.name == words.front()) command = &c;
  if (command == nullptr) {
    if (words.front() == "--help" || words.front() == "--version")
      return UsageError(words.front() + " is given alone");
    return UsageError("unknown command '" + words.front() + "'");
  }
  words.erase(words.begin());
  // `sysopkit COMMAND --help` (or -h) among the command's words is that
  // command's help, as `sysopkit help COMMAND` gives it; it reads no file.
  if (std::ranges::any_of(words, [](const std::string& w) { return w == "--help" || w == "-h"; })) {
    words = {std::string(command->name)};
    command = &kCommands.back();
  }
  // The directory is a DOS name like every other the toolkit takes: drive
  // letter, backslashes and any case, found as the programs find names.
  if (!directory.empty() && command->run != Help) {
    const files::ResolvedPath where = files::ResolvePath(directory);
    if (::chdir(where.path.c_str()) != 0) {
      const int error = files::DosErrorFromErrno(errno) == files::kAccessDenied
                            ? int{files::kAccessDenied}
                            : int{files::kPathNotFound};
      std::fputs(files::FailureLine("sysopkit", "enter", where.path, error).c_str(), stderr);
      return error;
    }
  }
  // The programs' file procedures end a failed run through the console:
  // headless here, so the failure is the plain line on standard error and
  // the DOS error as exit code. No key is ever read. A closed pipe on
  // standard output ends the run as it ends any filter.
  console::InitWithoutScreen(argc, argv);
  std::signal(SIGPIPE, SIG_DFL);
  // Lock waits give up on Ctrl-C; what a pack would undo goes on any exit.
  files::SetCancelCheck(console::BreakPending);
  console::SetExitCleanup(files::RemoveTemporaries);
  const int code = command->run(std::move(words));
  Out::Flush();
  console::Exit(code);
}

}  // namespace cli
