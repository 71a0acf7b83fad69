// msgimport's command line, the reading of each input, and the writing of
// each display file through a replacement beside its name.
#include "msgimport/program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "console/help.h"
#include "console/options.h"
#include "files/doserror.h"
#include "files/errors.h"
#include "files/file.h"
#include "msgimport/display_writer.h"
#include "msgimport/sauce.h"
#include "msgrender/command.h"
#include "msgrender/output.h"

namespace msgimport {
namespace {

// `name` also starts the report and failure lines, while the Say calls in Main spell out
// "msgimport" themselves, so a rename has to touch both.
constexpr console::ProgramHelp kHelp{
    .name = "msgimport",
    .synopsis = "[OPTIONS] FILE...",
    .description =
        "Turns ANSI art, PCBoard @X colour codes, pipe colour codes and plain text into\n"
        "display files that MSGSHOW shows cell for cell as the art is drawn. FILE - is\n"
        "standard input. A SAUCE record gives the width and iCE colours and is never\n"
        "shown. Options:\n"
        "  --from=ansi|pcboard|pipe|text  what FILE holds (default: .pcb is pcboard,\n"
        "                                 anything else ansi)\n"
        "  -o OUT, --output=OUT           write the one FILE's display file to OUT\n"
        "                                 (- for standard output)\n"
        "  -d DIR, --directory=DIR        write DIR/NAME.msg for each FILE\n"
        "  --crop                         keep the first 80 columns of wider art\n"
        "  --ice                          take blink as bright backgrounds, as a SAUCE\n"
        "                                 record with iCE colours says\n"
        "  -q, --quiet                    no report line\n"
        "  --strict                       a glyph substituted, a colour mapped or a\n"
        "                                 sequence skipped is an error\n"
        "Without -o or -d, FILE's display file is NAME.msg beside it (standard output\n"
        "for standard input). An existing file is replaced whole; a display file\n"
        "that would take the place of an input stops the run, nothing written.\n"
        "One line on standard error for each FILE that needed glyphs substituted,\n"
        "colours mapped or sequences skipped, with how many of each.\n",
    .files =
        "  FILE            read: the art\n"
        "  NAME.msg, OUT, DIR/NAME.msg\n"
        "                  written: the display files\n",
    .environment = "",
    .exit_codes =
        "1 a command line that cannot run, a display file that would take the\n"
        "  place of an input, art wider than 80 columns without --crop, or with\n"
        "  --strict anything not carried over exactly (nothing is written)\n"
        "2 FILE was not found\n",
    .on_screen = false,
};

constexpr int kUsageExit = 1;

// Numbered from 256, above any character value, so a long-only option can never be mistaken for
// one of the short letters in the same switch.
enum LongOnly { kFrom = 256, kCrop, kIce, kStrict, kVersion };

// Options with a short form give its letter as their value, so both spellings land in one case of
// ParseOptions. The all-null entry ends the table for getopt.
constexpr option kLongOptions[] = {
    {"from", required_argument, nullptr, kFrom},
    {"output", required_argument, nullptr, 'o'},
    {"directory", required_argument, nullptr, 'd'},
    {"crop", no_argument, nullptr, kCrop},
    {"ice", no_argument, nullptr, kIce},
    {"quiet", no_argument, nullptr, 'q'},
    {"strict", no_argument, nullptr, kStrict},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading colon makes getopt report a missing value apart from an unknown option; the colon
// after o and d says that they take a value.
constexpr const char* kShortOptions = ":o:d:qh";
constexpr int kCannotImportExit = 1;

using msgrender::Say;

void SayFailure(std::string_view op, std::string_view name, int code) {
  msgrender::SayFailure(kHelp.name, op, name, code);
}

// The match is exact, case included, so "ANSI" is refused. `*source` is left alone when nothing
// matches.
bool ParseSource(std::string_view name, Source* source) {
  static constexpr std::pair<std::string_view, Source> kNames[] = {{"ansi", Source::kAnsi},
                                                                   {"pcboard", Source::kPcboard},
                                                                   {"pipe", Source::kPipe},
                                                                   {"text", Source::kText}};
  for (const auto& [n, s] : kNames) {
    if (n == name) {
      *source = s;
      return true;
    }
  }
  return false;
}

// The name without its directory.
std::string_view BaseName(std::string_view name) {
  // A backslash ends a directory too, so both "ART/X.ANS" and "ART\X.ANS" give "X.ANS".
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The name with its last extension (if any) replaced by ".msg".
std::string WithMsgExtension(std::string_view name) {
  // The extension is taken off the base alone, so a dot in a directory is left as it is:
  // "v1.2/logo.ans" splits into "v1.2/" and "logo.ans" and becomes "v1.2/logo.msg".
  const std::string_view base = BaseName(name);
  return std::string(name.substr(0, name.size() - base.size())) +
         std::string(msgrender::WithoutExtension(base)) + ".msg";
}

// The whole input; 0 or the DOS error, said on standard error.
int ReadInput(const std::string& name, files::File* file, std::string* bytes) {
  char buffer[1 << 16];
  if (name == "-") {
    for (;;) {
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      // A signal arrived before any data did; nothing was lost, so the read is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        msgrender::WriteAll(2, files::FailureText(kHelp.name, "cannot read standard input", {},
                                                  files::kDiskReadError));
        return files::kDiskReadError;
      }
      // Only 0 is the end. A pipe or terminal may hand over less than a full buffer while more is
      // still to come.
      if (n == 0) return 0;
      bytes->append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (int e = file->OpenRead(name); e != 0) {
    SayFailure("open", name, e);
    return e;
  }
  // Read straight into the text, a little more room than the size so the
  // end shows as a short read.
  std::int64_t size = 0;
  std::size_t room = 1 << 16;
  // When the size cannot be had or is 0, the 64 KB default stands. The size is only a hint: the
  // loop below reads until nothing comes, whatever it said.
  if (file->Size(&size) == 0 && size > 0) room = static_cast<std::size_t>(size) + 1;
  std::size_t used = 0;
  for (;;) {
    // Keeps at least one free byte, so that a read of 0 means the end and not a full buffer. A
    // file of 1000 bytes gets 1001 at once: the first read can take 1000, the second finds the end
    // in the spare byte, and no second resize is needed. Had the file grown meanwhile to fill all
    // 1001, the text would go to 2 * 1001 + 1001 = 3003.
    if (bytes->size() < used + 1) bytes->resize(2 * used + room);
    std::size_t got = 0;
    if (int e = file->ReadSome(bytes->data() + used, bytes->size() - used, &got); e != 0) {
      SayFailure("read", name, e);
      return e;
    }
    used += got;
    if (got == 0) {
      // Cuts off the unused room, whose zero bytes would otherwise be drawn as part of the art.
      bytes->resize(used);
      return 0;
    }
  }
}

// Writes the display file to `path`, through a replacement, or to standard
// output for "-"; 0 or the DOS error, said on standard error.
int WriteOutput(const std::string& path, const Import& art, long* substituted) {
  msgrender::Output output;
  if (path == "-") {
    output.BeginStandardOutput();
  } else if (int e = output.BeginFile(path); e != 0) {
    SayFailure("create", path, e);
    return e;
  }
  // The sink always says yes, so the writer runs through the whole grid; a failure to write is
  // looked for once, in what Commit gives back.
  WriteDisplayFile(art.grid, art.ice, substituted, [&output](std::string_view block) {
    output.Append(block);
    return true;
  });
  const int e = output.Commit();
  if (e == 0) return 0;
  if (path == "-") {
    msgrender::WriteAll(2, files::FailureText(kHelp.name, "cannot write standard output", {}, e));
  } else {
    // Commit can fail at more than one step, so the output itself names the operation to report.
    SayFailure(output.error_op(), path, e);
  }
  return e;
}

// "1 glyph substituted", "2 glyphs substituted".
std::string Counted(long n, std::string_view thing, std::string_view done) {
  // Only 1 is singular; 0 gives "0 glyphs substituted".
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? " " : "s ") + std::string(done);
}

// All three counts are named even when 0, as in "msgimport: a.ans: 0 glyphs substituted, 2 colours
// mapped, 1 sequence skipped". No line end is added, since Main may append to the text.
std::string ReportLine(std::string_view name, const Counts& c) {
  return std::string(kHelp.name) + ": " + files::PrintableName(name) + ": " +
         Counted(c.substituted, "glyph", "substituted") + ", " +
         Counted(c.mapped, "colour", "mapped") + ", " + Counted(c.skipped, "sequence", "skipped");
}

// Where FILE's display file goes: OUT, DIR/NAME.msg, NAME.msg beside it,
// "-" for standard output; "" for standard input under -d, which has no
// name to write under.
std::string OutputOf(const Options& o, const std::string& name) {
  // An explicit OUT is looked at first, then DIR, and only without either does the input's own
  // name decide.
  if (!o.output.empty()) return o.output;
  if (!o.directory.empty())
    return name == "-" ? "" : msgrender::NameInDirectory(o.directory, BaseName(name), ".msg");
  return name == "-" ? "-" : WithMsgExtension(name);
}

// Whether a display file would take the place of an input, its own or
// another one's (said on standard error).
bool OutputOverInput(const Options& o) {
  // Every name is gathered before the check, because one file's output may be another's input:
  // with "a.ans a.msg", the display file of a.ans would land on a.msg. Standard input and output
  // are left out, having no name to clash.
  std::vector<std::string> outputs, inputs;
  for (const std::string& name : o.files) {
    if (name != "-") inputs.push_back(name);
    if (std::string out = OutputOf(o, name); out != "-") outputs.push_back(std::move(out));
  }
  return msgrender::SayOutputOverInput(kHelp.name, outputs, inputs);
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  Options& o = *options;
  // Called for each option with its letter or LongOnly value; on false, `why` holds the reason.
  auto take = [&o](int c, const std::string& value, std::string* why) {
    switch (c) {
      case kFrom: {
        // Parsed into a local first, so `o.from` stays unset when the kind is unknown.
        Source source;
        if (!ParseSource(value, &source)) {
          *why = "unknown input kind '" + value + "' (ansi, pcboard, pipe or text)";
          return false;
        }
        o.from = source;
        return true;
      }
      case 'o':
      case 'd':
        // An empty name must be refused here, because OutputOf reads an empty `output` or
        // `directory` as the option not having been given.
        if (value.empty()) {
          *why = std::string("-") + static_cast<char>(c) + " needs a name";
          return false;
        }
        (c == 'o' ? o.output : o.directory) = value;
        return true;
      case 'q':
        o.quiet = true;
        return true;
      case 'h':
        o.help = true;
        return true;
      case kCrop:
        o.crop = true;
        return true;
      case kIce:
        o.ice = true;
        return true;
      case kStrict:
        o.strict = true;
        return true;
      // Reached by kVersion alone as long as each other entry of the tables has its case above; a
      // new option without one would act as --version.
      default:  // kVersion
        o.version = true;
        return true;
    }
  };
  if (!console::ParseGnuOptions(kHelp.name, args, kShortOptions, kLongOptions, take, &o.files,
                                error))
    return false;
  // Help and version need no file, so they are let through before the checks on files and outputs.
  if (o.help || o.version) return true;
  if (o.files.empty()) {
    *error = "no file given";
    return false;
  }
  return msgrender::CheckOutputOptions(o.output, o.directory, o.files.size(), error);
}

// Pipe codes and plain text are never guessed from a name; they need --from. A name without a dot,
// "-" among them, counts as ANSI.
Source SourceOfName(std::string_view name) {
  const std::string_view base = BaseName(name);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return Source::kAnsi;
  std::string ext(base.substr(dot + 1));
  // Folds A to Z by hand, independent of the locale, so "PIC.PCB" is recognised as well.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "pcb" ? Source::kPcboard : Source::kAnsi;
}

bool ImportArt(std::string_view bytes, Source source, bool crop, bool ice, Import* result,
               std::string* error) {
  // The record is looked for in the whole input; only the bytes before `body_end` are interpreted
  // further down, which keeps the record out of the picture.
  const Sauce sauce = ReadSauce(bytes);
  const int columns = sauce.columns > 0 ? sauce.columns : console::kColumns;
  // Refused before `result` is touched.
  if (columns > console::kColumns && !crop) {
    *error = "the art is " + std::to_string(columns) +
             " columns wide, display files 80 (--crop keeps the first 80)";
    return false;
  }
  result->columns = columns;
  // Either source can turn iCE colours on; neither can turn off what the other asked for.
  result->ice = ice || sauce.ice;
  // The grid gets the art's full width even when cropping: 132-column art has to wrap at 132 to
  // keep its rows, while the grid itself stores only the first 80.
  result->grid = Grid(columns);
  const std::string_view body = bytes.substr(0, sauce.body_end);
  // Room for two rows a line feed, more than art that wraps a few rows
  // needs: room that is not written costs no memory, and growing the grid
  // would copy it.
  const auto lines = std::count(body.begin(), body.end(), '\n');
  // A body with 100 line feeds reserves 216 rows. The limit is applied before the cast, so a huge
  // count of line feeds cannot overflow the int.
  result->grid.Reserve(static_cast<int>(std::min<std::ptrdiff_t>(2 * lines + 16, kMaxRows)));
  // The counts are added to, not set, so `result` should come in fresh, as Main's does.
  Interpret(body, ReadOptions{source, result->ice}, &result->grid, &result->counts);
  return true;
}

int Main(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    Say("msgimport: " + files::PrintableName(error) + " (msgimport --help shows the usage)");
    return kUsageExit;
  }
  if (options.help || options.version) {
    const bool ok = msgrender::WriteAll(
        1, options.help ? console::HelpText(kHelp) : console::VersionText(kHelp.name));
    return ok ? 0 : files::kDiskWriteError;
  }
  // No display file may take the place of a file the run reads: refused
  // before anything is written.
  if (OutputOverInput(options)) return kUsageExit;
  // The first failure decides the exit code while later files are still handled: a missing file
  // (2) followed by art that is too wide (1) exits with 2.
  int first_failure = 0;
  auto failed = [&](int code) {
    if (first_failure == 0) first_failure = code;
  };
  for (const std::string& name : options.files) {
    const std::string out = OutputOf(options, name);
    // Tested before the reading, so standard input is not consumed for nothing.
    if (out.empty()) {
      Say("msgimport: standard input has no name to write under DIR; use -o");
      failed(kUsageExit);
      continue;
    }

    files::File input;
    // Fresh for each file, since reading standard input appends to what is there.
    std::string bytes;
    if (int e = ReadInput(name, &input, &bytes); e != 0) {
      failed(e);
      continue;
    }
    // --from holds for every file of the run; without it each name is judged by itself.
    const Source source = options.from ? *options.from : SourceOfName(name);
    Import result;
    if (!ImportArt(bytes, source, options.crop, options.ice, &result, &error)) {
      Say("msgimport: " + files::PrintableName(name) + ": " + error);
      failed(kCannotImportExit);
      continue;
    }
    Counts& c = result.counts;
    // Holds a reference, so it sees the counts as they are at each call: `mapped` and `skipped`
    // from the import, `substituted` from the latest pass of the writer.
    auto inexact = [&c] { return c.substituted > 0 || c.mapped > 0 || c.skipped > 0; };
    if (options.strict) {
      // Nothing is written unless the whole picture comes over exactly.
      WriteDisplayFile(result.grid, result.ice, &c.substituted, nullptr);
      if (inexact()) {
        Say(ReportLine(name, c) + "; nothing written (--strict)");
        failed(kCannotImportExit);
        continue;
      }
    }
    c.substituted = 0;
    if (const int e = WriteOutput(out, result, &c.substituted); e != 0) {
      failed(e);
      continue;
    }
    // --quiet silences this line only; failures and the --strict refusal are still said.
    if (inexact() && !options.quiet) Say(ReportLine(name, c));
  }
  return first_failure;
}

}  // namespace msgimport
