// The texts of `sysopkit --help` and `sysopkit help COMMAND`, one entry a
// command.
#include "cli/help.h"

#include <array>
#include <string>

#include "cli/commands.h"

namespace cli {
namespace {

// Answers the help command and supplies the program text that Main hands to the console for
// --help. Without a word, Help prints that text and then the first usage line of each command;
// with one, it prints that command's full usage and description. Main also turns `COMMAND --help`
// into a call of Help with just the command's name, and skips the change to the -C directory for
// it, so help works even when DIR does not exist. The output collects in Out, which Main flushes
// after the return.
struct CommandHelp {
  std::string_view name;
  // The first line also stands alone in the list of commands. Each further form must follow a
  // newline and seven spaces, because Help searches for exactly that to put the program name in
  // front.
  std::string_view usage;
  // Ends with its own newline, since Help prints it with Put and adds none.
  std::string_view text;
};

// The names must match those of kCommands in cli.cpp, and nothing checks this at compile time. A
// command without an entry here would still run, but `COMMAND --help` would end in the "no
// command" usage error. Row order is the order of the printed list.
constexpr std::array<CommandHelp, 8> kCommandHelp = {{
    {"users",
     "users [--json|--csv]\n"
     "       users show N|NAME [--json]\n"
     "       users count [--json]\n"
     "       users flags N|NAME [+FLAG|-FLAG]... [--json]",
     "Lists every record of users.dat: its number (the first user is 1), user\n"
     "name, real name, sex byte, the eight status flags by name and as a number,\n"
     "and whether the record is whole. `show` gives one user, by number or by\n"
     "name (letters a-z match either case); `count` the numbers and percentages\n"
     "of userview's summary. `flags` sets (+FLAG) and clears (-FLAG) status flags\n"
     "of one user and prints the result; it changes only those bits of the flag\n"
     "byte, under a lock, as userview's save does. Without a flag it prints the\n"
     "user's flags. The flags: locked-out, deleted, trapping-activity,\n"
     "trapping-to-separate-file, auto-chat-trapping, separate-chat-file,\n"
     "separate-sysop-log, alert-sysop-on-logon. A name that several users have\n"
     "is refused with a list of their numbers.\n"},
    {"config",
     "config [--json]\n"
     "       config set [bbs-name=TEXT] [menu-path=TEXT] [--json]",
     "Shows Config.tg: the host's version, the thirteen paths, the BBS name,\n"
     "phone number and location, and the sysop's name. `set` stores a new BBS\n"
     "name (its first 80 characters) and menu path (its first 79) as cfgview's\n"
     "save does: under a lock on the record, only the fields given are written.\n"},
    {"lastcaller", "lastcaller [--json]",
     "Shows the first record of Laston.dat, as callbul reads it: caller number,\n"
     "user name, real name, location and the time of the call (local time, and\n"
     "the stored number of seconds).\n"},
    {"votes", "votes [--json|--csv]",
     "Shows the voting questions of voting.dat in use, as votebul reads them:\n"
     "slot (A-T), question, number of voters, and each answer with its votes.\n"},
    {"messages", "messages [--deleted] [--json|--csv]",
     "Lists the entries of shortmsg.dat: entry number (from 1), recipient, text,\n"
     "flag byte and time stamp (local time and the stored number). Deleted\n"
     "entries (recipient 0) are listed only with --deleted.\n"},
    {"pack", "pack [--dry-run] [--note=removed|always]",
     "Packs shortmsg.dat as smpack does, without a screen or a key: deleted\n"
     "entries dropped, the old file kept as shortmsg.bak when any were, the\n"
     "same locks, late entries carried over and failures. Prints one line,\n"
     "`total N removed N kept N`. The note to the sysop is appended only when\n"
     "entries were removed, or always with --note=always, as smpack does.\n"
     "Other processes that keep shortmsg.dat open for writing stop it with 33\n"
     "after the same wait, unless SYSOPKIT_PACK_BESIDE_WRITERS=1.\n"
     "--dry-run counts and changes nothing; when the pack would fail at the\n"
     "backup (a shortmsg.bak already there and some, not all, entries to\n"
     "remove) it prints the counts, says so in one line on standard error and\n"
     "exits with the pack's 5.\n"},
    {"check", "check [--json]",
     "Reads every board file and reports what the programs would fail on or\n"
     "refuse, one finding a line with the file and what to do. It never writes.\n"
     "Exit 0 when nothing was found, 1 with findings.\n"},
    {"help", "help [COMMAND]", "Shows the usage of every command, or of one.\n"},
}};

// The description names the commands by hand, so a new command has to be added there as well as to
// the tables. Designated initializers must keep the order in which ProgramHelp declares its
// members.
constexpr console::ProgramHelp kHelp{
    .name = "sysopkit",
    .synopsis = "[-C DIR] COMMAND [ARGUMENTS]",
    .description =
        "The board's files for scripts and cron: lists users, the configuration,\n"
        "the last caller, the votes and the short messages as text, JSON or CSV;\n"
        "edits user flags and the configuration exactly as userview and cfgview\n"
        "save them; packs the short messages as smpack does; checks every board\n"
        "file. -C DIR runs in the board directory DIR (default: the current one),\n"
        "a DOS name as the programs take them. Texts are shown in UTF-8 from the\n"
        "board's code page 437; texts given on the command line are UTF-8, and a\n"
        "character code page 437 has no byte for is refused. Commands: users,\n"
        "config, lastcaller, votes, messages, pack, check, help.\n"
        "`sysopkit help COMMAND` or `sysopkit COMMAND --help` (-h) tells more.\n",
    .files =
        "  users.dat, Config.tg, Laston.dat, voting.dat, shortmsg.dat\n"
        "  shortmsg.new, shortmsg.bak  made by pack\n",
    .environment =
        "  NO_COLOR                        when set and not empty, text output has\n"
        "                                  no colour\n"
        "  SYSOPKIT_PACK_BESIDE_WRITERS=1  pack although other processes hold\n"
        "                                  shortmsg.dat open for writing\n"
        "  SYSOPKIT_CLOCK                  a fixed clock for pack's note,\n"
        "                                  YYYY-MM-DD HH:MM:SS\n",
    .exit_codes =
        "1 a command line that cannot run, a user not found, or check's findings\n"
        "2 a board file was not found\n",
    .interactive = false,
    .on_screen = false,
};

}  // namespace

// The reference stays valid for the whole run, as kHelp has static storage.
const console::ProgramHelp& ProgramHelpText() { return kHelp; }

int Help(Words words) {
  // Extra words after `help` are refused, but `users show 3 --help` passes, because Main has
  // already cut its words down to `users`.
  if (words.size() > 1) return UsageError("help takes one command");
  if (words.empty()) {
    Out::Put(console::HelpText(kHelp));
    Out::Line();
    Out::Line("Commands:");
    for (const CommandHelp& c : kCommandHelp) {
      std::string usage(c.usage);
      // When the usage is a single line, find gives npos and substr takes all of it. For users
      // only `users [--json|--csv]` is listed; its show, count and flags forms appear under `help
      // users`.
      Out::Line("  sysopkit " + usage.substr(0, usage.find('\n')));
    }
    return 0;
  }
  for (const CommandHelp& c : kCommandHelp) {
    if (c.name != words.front()) continue;
    Out::Put("Usage: sysopkit [-C DIR] ");
    std::string usage(c.usage);
    // The seven spaces are as wide as "Usage: ", so each further form lines up under the first.
    constexpr std::string_view kMore = "\n       sysopkit [-C DIR] ";
    for (std::size_t at = 0; (at = usage.find("\n       ", at)) != std::string::npos;) {
      // The 8 is the length of the pattern, a newline and seven spaces, and must change along with
      // it.
      usage.replace(at, 8, kMore);
      // The replacement begins with the pattern itself, so the search has to resume after it or it
      // would find the same place forever. For config the match is at 15 and the inserted text is
      // 26 long, so the search goes on at 41, where `config set` starts.
      at += kMore.size();
    }
    Out::Line(usage);
    Out::Line();
    Out::Put(c.text);
    return 0;
  }
  // Names match exactly and in lower case only. Options are not taken out first, so `help --json`
  // ends here too, with exit code 1.
  return UsageError("no command '" + words.front() + "'");
}

}  // namespace cli
