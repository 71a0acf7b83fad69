// msgimport: ANSI art and other boards' colour codes turned into display
// files that MSGSHOW shows as drawn. The command line, the reading of each
// input and where each display file goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgimport/reader.h"

namespace msgimport {

struct Options {
  std::vector<std::string> files;
  std::optional<Source> from;  // --from, else from the input's extension
  std::string output;          // -o
  std::string directory;       // -d
  bool crop = false;           // --crop: wider art keeps its first 80 columns
  bool ice = false;            // --ice: as if the SAUCE record said iCE colours
  bool quiet = false;          // --quiet: no report line
  bool strict = false;         // --strict: anything not carried over exactly fails
  bool help = false;
  bool version = false;
};

// False with a one-line reason in `error` for a command line that cannot run.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// What one input became.
struct Import {
  Grid grid{0};      // the art as drawn
  Counts counts;     // what the reading skipped and mapped
  int columns = 80;  // the art's width
  bool ice = false;
};

// Interprets one input's bytes. False, with the reason in `error`, when the
// art is wider than 80 columns and `crop` is off.
bool ImportArt(std::string_view bytes, Source source, bool crop, bool ice, Import* result,
               std::string* error);

// The source an input's name suggests: .pcb PCBoard codes, else ANSI.
Source SourceOfName(std::string_view name);

// The whole program; gives the exit code.
int Main(const std::vector<std::string>& args);

}  // namespace msgimport
