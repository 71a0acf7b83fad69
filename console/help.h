// --help and --version: what each program says about itself on standard
// output, answered before the console starts, so that asking touches no
// file and draws no screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// A program's own part of its --help text; the shared parts (settings and
// exit codes) are added by HelpText.
struct ProgramHelp {
  std::string_view name;         // the command, e.g. "msgshow"
  std::string_view synopsis;     // the command line after the name
  std::string_view description;  // one paragraph
  std::string_view files;        // files read and written, one a line
  std::string_view environment;  // variables of this program only, one a line
  std::string_view exit_codes;   // this program's own codes, "N meaning" a line
  bool interactive = false;      // reads keys: needs a terminal or a key script
  bool on_screen = true;         // draws on the console (its settings and Ctrl-Break apply)
};

// The whole --help text and the --version line.
std::string HelpText(const ProgramHelp& help);
std::string VersionText(std::string_view name);

// When the only argument is --help or --version, writes the text to standard
// output and gives the exit code: 0, or 101 (disk write error) when standard
// output cannot take it. Any other command line gives nothing and keeps its
// meaning: "-h", or "--help" with more arguments, is a program parameter.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramHelp& help);

}  // namespace console
