// msgrender: display files interpreted exactly as MSGSHOW shows them, written
// as ANSI art, UTF-8 text, a web page or a PNG image. The command line, the
// interpretation of each file into a canvas, and where each result goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgrender/formats.h"
#include "viewer/viewer.h"

namespace msgrender {

struct Options {
  std::vector<std::string> files;
  std::optional<Format> format;       // --format, else from -o's extension, else utf8
  std::string output;                 // -o
  std::string directory;              // -d
  int rows = 0;                       // --rows; 0 for the growing canvas
  bool ice = false;                   // --ice
  int columns = 8;                    // --columns, the PNG's pixels a column
  std::optional<std::string> config;  // --config
  std::optional<std::string> title;   // --title, else the file's name
  bool index = false;                 // --index
  bool help = false;
  bool version = false;
};

// False with a one-line reason in `error` for a command line msgrender
// cannot run.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// The format a run writes: --format, else the one -o's extension names, else
// (standard output) UTF-8 text. False, with the line that says why, for an
// output name whose extension names no format.
bool ChooseFormat(const Options& options, Format* format, std::string* error);

// The writer of `format` (for PNG images, of the ANSI text they are drawn
// from) into `sink`; `title` names the web page; `terminal` when the ANSI
// text goes to a terminal.
std::unique_ptr<Writer> MakeWriter(Format format, const Options& options, std::string_view title,
                                   Sink& sink, bool terminal);

// The display file `name` (one that exists) interpreted by the viewer on the
// rendering backend, its rows handed to `writer`: with `rows` the whole
// screen of that many rows, else the growing canvas (`ice` says which blanks
// show). 0, or the exit code of the failure, which has been said on standard
// error in one line. `viewer` holds the macro table, set up beforehand.
int Interpret(viewer::ViewerState& viewer, const std::string& name, int rows, bool ice,
              Writer& writer);

// The whole program; gives the exit code.
int Main(const std::vector<std::string>& args);

}  // namespace msgrender
