// msgrender: display files interpreted exactly as MSGSHOW shows them, written
// as ANSI art, UTF-8 text, a web page or a PNG image. The command line, the
// interpretation of each file into a canvas, and where each result goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "msgrender/formats.h"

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
  bool help = false;
  bool version = false;
};

// False with a one-line reason in `error` for a command line msgrender
// cannot run.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// The format a run writes.
Format ChosenFormat(const Options& options);

// The console started afresh on the rendering backend, and one display file
// interpreted into its screen. 0, or the exit code of the failure, which has
// been said on standard error in one line. `typed` is found as MSGSHOW finds
// it; the macro table must be set up.
int Interpret(const std::string& typed, int rows);

// The screen's rows as `format` (rows 1 to the last one written); false
// with a reason when the format cannot be made.
bool Encode(Format format, const Options& options, const std::string& title, std::string* bytes,
            std::string* error);

// The whole program; gives the exit code.
int Main(const std::vector<std::string>& args);

}  // namespace msgrender
