// msgrender's command line, the interpretation of each display file by
// MSGSHOW's own code into a canvas, and the writing of each result.
#include "msgrender/program.h"

#include <unistd.h>

#include <charconv>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/help.h"
#include "datetime/datetime.h"
#include "files/errors.h"
#include "files/file.h"
#include "msgrender/canvas.h"
#include "msgrender/render_backend.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace msgrender {
namespace {

constexpr console::ProgramHelp kHelp{
    .name = "msgrender",
    .synopsis = "[OPTIONS] FILE...",
    .description =
        "Renders display files as MSGSHOW shows them, with paging and abort off, as\n"
        "ANSI art, UTF-8 text, a web page or a PNG image. FILE is found as MSGSHOW\n"
        "finds it. Options:\n"
        "  --format=ansi|utf8|html|png  the output format (default: from the output\n"
        "                               name's extension, else utf8)\n"
        "  -o OUT, --output=OUT         write the one FILE's result to OUT\n"
        "  -d DIR, --directory=DIR      write DIR/NAME.EXT for each FILE (DIR must\n"
        "                               exist)\n"
        "  --rows=N                     a screen of N rows (1 to 65535) that scrolls\n"
        "                               (default: a canvas that grows downward)\n"
        "  --ice                        bright backgrounds instead of blink\n"
        "  --columns=8|9                pixels a column in PNG images (default 8)\n"
        "  --config=PATH                macro values from PATH\n"
        "Without -o or -d the result goes to standard output (a PNG image only when\n"
        "it is not a terminal). A failed FILE is said in one line on standard error\n"
        "and the others are still rendered; the exit status is the first failure's.\n",
    .files =
        "  FILE, FILE.msg  read: the display files\n"
        "  msgshow.cfg     read: sample values, in the directory named by TG,\n"
        "                  TELEGARD or BBS, or the file --config names\n"
        "  OUT, DIR/*      written: the results\n",
    .environment =
        "  TG, TELEGARD, BBS  the directory of msgshow.cfg (the last one set)\n"
        "  SYSOPKIT_CLOCK     a fixed clock for the date and time codes,\n"
        "                     YYYY-MM-DD HH:MM:SS\n",
    .exit_codes =
        "1 a command line that cannot run (one line says why)\n"
        "2 a display file or the --config file was not found\n",
    .on_screen = false,
};

constexpr int kUsageExit = 1;
constexpr int kNotFoundExit = 2;

// The console's exit, turned into an exception so that one failed file ends
// only its own rendering.
struct ProgramExit {
  int code;
};
[[noreturn]] void ThrowExit(int code) { throw ProgramExit{code}; }

void WriteAll(int fd, std::string_view bytes, bool* ok = nullptr) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      if (ok) *ok = false;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (ok) *ok = true;
}

// One line on standard error.
void Say(std::string line) {
  line += '\n';
  WriteAll(2, line);
}

// The failure line of every program: "msgrender: cannot OP NAME: WHY (DOS
// error N)", the name escaped.
void SayFailure(std::string_view op, std::string_view name, int code) {
  WriteAll(2, files::FailureLine(kHelp.name, op, name, code));
}

bool ParseInt(std::string_view text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// "--name=value": the value when `arg` is that option.
bool OptionValue(std::string_view arg, std::string_view name, std::string_view* value) {
  if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=')
    return false;
  *value = arg.substr(name.size() + 1);
  return true;
}

// The name without its directory and without its last extension.
std::string Stem(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

std::string SauceDate() {
  const datetime::DateTimeRec now = datetime::Now();
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", unsigned{now.year} % 10000u,
                unsigned{now.month} % 100u, unsigned{now.day} % 100u);
  return date;
}

// Writes the bytes to a file, or says why it could not: 0 or the DOS error.
int WriteFile(const std::string& path, std::string_view bytes) {
  files::File out;
  if (int e = out.CreateInPlace(path); e != 0) {
    SayFailure("create", path, e);
    return e;
  }
  int e = out.Write(bytes.data(), bytes.size());  // the whole result in one call
  int closed = out.Close();
  if (e == 0) e = closed;
  if (e != 0) SayFailure("write", path, e);
  return e;
}

// The macro table from the configuration file: --config, or msgshow.cfg as
// MSGSHOW finds it. 0, or the failure's exit code (said on standard error).
int SetUpMacroTable(const Options& options, viewer::ViewerState& viewer) {
  std::string config;
  if (options.config) {
    config = *options.config;
    if (!files::FileExists(config)) {
      SayFailure("open", config, files::kFileNotFound);
      return kNotFoundExit;
    }
  } else {
    viewer::LocateConfigFile(viewer);
    config = viewer.ConfigFileName;
  }
  console::StartOn(MakeRenderBackend(), console::kRows, false);
  try {
    viewer::InitMacroTable(viewer, config);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return 0;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  Options& o = *options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string_view value;
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      o.files.emplace_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--ice") {
      o.ice = true;
    } else if (OptionValue(arg, "--format", &value)) {
      Format f;
      if (!ParseFormat(value, &f)) {
        *error = "unknown format '" + std::string(value) + "' (ansi, utf8, html or png)";
        return false;
      }
      o.format = f;
    } else if (OptionValue(arg, "--rows", &value)) {
      if (!ParseInt(value, &o.rows) || o.rows < 1 || o.rows > 65535) {
        *error = "--rows takes a number of rows from 1 to 65535";
        return false;
      }
    } else if (OptionValue(arg, "--columns", &value)) {
      if (!ParseInt(value, &o.columns) || (o.columns != 8 && o.columns != 9)) {
        *error = "--columns takes 8 or 9";
        return false;
      }
    } else if (OptionValue(arg, "--config", &value)) {
      o.config = std::string(value);
    } else if (arg == "-o" || arg == "-d") {
      if (i + 1 >= args.size()) {
        *error = std::string(arg) + " needs a name";
        return false;
      }
      (arg == "-o" ? o.output : o.directory) = args[++i];
    } else if (OptionValue(arg, "--output", &value)) {
      o.output = std::string(value);
    } else if (OptionValue(arg, "--directory", &value)) {
      o.directory = std::string(value);
    } else {
      *error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  if (o.help || o.version) return true;
  if (o.files.empty()) {
    *error = "no display file given";
    return false;
  }
  if (!o.output.empty() && !o.directory.empty()) {
    *error = "-o and -d cannot be given together";
    return false;
  }
  if (!o.output.empty() && o.files.size() > 1) {
    *error = "-o writes one file; use -d for several";
    return false;
  }
  return true;
}

Format ChosenFormat(const Options& options) {
  if (options.format) return *options.format;
  Format f = Format::kUtf8;
  if (!options.output.empty() && FormatOfName(options.output, &f)) return f;
  return Format::kUtf8;
}

namespace {

int InterpretOn(viewer::ViewerState& viewer, const std::string& name, int rows, bool grows,
                Canvas* canvas) {
  console::StartOn(MakeRenderBackend(canvas), rows, grows);
  console::SetExitHook(ThrowExit);
  try {
    viewer::RenderDisplayFile(viewer, name);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return 0;
}

// The display file's size, for the output's room; 0 when unknown.
std::size_t FileSize(const std::string& name) {
  files::File f;
  std::int64_t size = 0;
  if (f.OpenRead(name) != 0 || f.Size(&size) != 0) return 0;
  return static_cast<std::size_t>(size);
}

}  // namespace

std::unique_ptr<Writer> MakeWriter(Format format, const Options& options, std::string_view title) {
  switch (format) {
    case Format::kUtf8:
      return MakeUtf8Writer(options.ice);
    case Format::kHtml:
      return MakeHtmlWriter(options.ice, title);
    case Format::kAnsi:
    case Format::kPng:
      break;
  }
  return MakeAnsiWriter(AnsiOptions{options.ice, SauceDate()});
}

int Interpret(viewer::ViewerState& viewer, const std::string& name, int rows, bool ice,
              Writer& writer) {
  if (rows > 0) {
    // A screen of its own size: every one of its rows, blanks in their
    // colours included.
    const int e = InterpretOn(viewer, name, rows, false, nullptr);
    if (e != 0) return e;
    const console::Screen& screen = console::ScreenModel();
    for (int r = 1; r <= screen.rows(); ++r) writer.Row(&screen.at(1, r));
    return 0;
  }
  Canvas canvas(writer, ice);
  const int e = InterpretOn(viewer, name, console::kRows, true, &canvas);
  if (e == 0) canvas.Finish(console::ScreenModel());
  return e;
}

int Main(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    Say("msgrender: " + files::PrintableName(error) + " (msgrender --help shows the usage)");
    return kUsageExit;
  }
  if (options.help || options.version) {
    bool ok = false;
    WriteAll(1, options.help ? console::HelpText(kHelp) : console::VersionText(kHelp.name), &ok);
    return ok ? 0 : files::kDiskWriteError;
  }
  const Format format = ChosenFormat(options);
  const bool to_stdout = options.output.empty() && options.directory.empty();
  if (format == Format::kPng) {
    if (!PngAvailable()) {
      std::string reason;
      PngImage({}, false, 8, nullptr, &reason);
      Say("msgrender: " + reason);
      return kUsageExit;
    }
    if (to_stdout && ::isatty(1)) {
      Say("msgrender: a PNG image is not written to a terminal; use -o or -d");
      return kUsageExit;
    }
  }
  // The viewer's state for the whole run: the macro table set up once, each
  // file shown over it in turn.
  viewer::ViewerState viewer;
  if (int e = SetUpMacroTable(options, viewer); e != 0) return e;

  int first_failure = 0;
  auto failed = [&](int code) {
    if (first_failure == 0) first_failure = code;
  };
  for (const std::string& file : options.files) {
    const std::string name = viewer::ResolveDisplayFileName(file);
    if (!viewer::FileExists(name)) {
      SayFailure("open", name, files::kFileNotFound);
      failed(kNotFoundExit);
      continue;
    }
    const std::string stem = Stem(name);
    std::unique_ptr<Writer> writer = MakeWriter(format, options, stem);
    writer->Reserve(2 * FileSize(name) + 4096);
    if (int e = Interpret(viewer, name, options.rows, options.ice, *writer); e != 0) {
      failed(e);
      continue;
    }
    std::string bytes = writer->Finish();
    if (format == Format::kPng) {
      std::string png;
      if (!PngImage(AnsiBody(bytes), options.ice, options.columns, &png, &error)) {
        Say("msgrender: " + files::PrintableName(name) + ": " + error);
        failed(kUsageExit);
        continue;
      }
      bytes = std::move(png);
    }
    if (!options.output.empty()) {
      if (int e = WriteFile(options.output, bytes); e != 0) failed(e);
    } else if (!options.directory.empty()) {
      const std::string path = options.directory + "/" + stem + std::string(Extension(format));
      if (int e = WriteFile(path, bytes); e != 0) failed(e);
    } else {
      bool ok = false;
      WriteAll(1, bytes, &ok);
      if (!ok) {
        WriteAll(2, files::FailureText(kHelp.name, "cannot write standard output", {},
                                       files::kDiskWriteError));
        failed(files::kDiskWriteError);
      }
    }
  }
  return first_failure;
}

}  // namespace msgrender
