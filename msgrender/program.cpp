// msgrender's command line, the interpretation of each display file by
// MSGSHOW's own code into a canvas, and the writing of each result.
#include "msgrender/program.h"

#include <getopt.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/help.h"
#include "console/options.h"
#include "datetime/datetime.h"
#include "files/errors.h"
#include "files/file.h"
#include "msgrender/canvas.h"
#include "msgrender/command.h"
#include "msgrender/output.h"
#include "msgrender/render_backend.h"
#include "msgrender/row_pipe.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace msgrender {
namespace {

// The name field also goes into failure lines, the version text and the option parser. The ranges,
// defaults and extensions described here are enforced in ParseOptions and ChooseFormat, so a
// change there must be made here too.
constexpr console::ProgramHelp kHelp{
    .name = "msgrender",
    .synopsis = "[OPTIONS] FILE...",
    .description =
        "Renders display files as MSGSHOW shows them, with paging and abort off, as\n"
        "ANSI art, UTF-8 text, a web page or a PNG image. FILE is found as MSGSHOW\n"
        "finds it; - reads standard input. Options (GNU style: --opt=VALUE or\n"
        "--opt VALUE, short options bundled, -- ends the options):\n"
        "  -f, --format=ansi|utf8|html|png  the output format (default: from the\n"
        "                               output name's extension, else utf8)\n"
        "  -o, --output=OUT             write the one FILE's result to OUT (- for\n"
        "                               standard output)\n"
        "  -d, --directory=DIR          write DIR/NAME.EXT for each FILE (DIR must\n"
        "                               exist)\n"
        "  -r, --rows=N                 a screen of N rows (1 to 65535) that scrolls\n"
        "                               (default: a canvas that grows downward)\n"
        "  -c, --config=PATH            macro values from PATH\n"
        "  -i, --ice                    bright backgrounds instead of blink\n"
        "      --columns=8|9            pixels a column in PNG images (default 8)\n"
        "      --title=TEXT             the web page's title (default: the file's\n"
        "                               name)\n"
        "      --index                  with -d, also DIR/index.html linking every\n"
        "                               result\n"
        "Without -o or -d the result goes to standard output (a PNG image only when\n"
        "it is not a terminal). Every result replaces its file only once complete,\n"
        "and never a FILE it is made from. A failed FILE is said in one line on\n"
        "standard error and the others are still rendered; the exit status is the\n"
        "first failure's.\n",
    .files =
        "  FILE, FILE.msg  read: the display files\n"
        "  msgshow.cfg     read: sample values, in the directory named by TG,\n"
        "                  TELEGARD or BBS, or the file --config names\n"
        "  OUT, DIR/*      written: the results\n",
    .environment =
        "  TG, TELEGARD, BBS  the directory of msgshow.cfg (the last one set)\n"
        "  SYSOPKIT_CLOCK     a fixed clock for the date and time codes,\n"
        "                     YYYY-MM-DD HH:MM:SS\n"
        "  TMPDIR             where standard input and long results for standard\n"
        "                     output are kept while they are made\n",
    .exit_codes =
        "1 a command line that cannot run, an output that is one of the inputs,\n"
        "  an image too tall to draw (one line says why)\n"
        "2 a display file or the --config file was not found\n",
    .on_screen = false,
};

// Main can also return a files error code as it stands, such as kDiskWriteError, so these two are
// not the whole set of exit codes.
constexpr int kUsageExit = 1;
constexpr int kNotFoundExit = 2;
// The name that stands for standard input or standard output.
constexpr std::string_view kStandard = "-";
// Rows a screen of --rows may have.
constexpr int kMostRows = 65535;

// The console's exit, turned into an exception so that one failed file ends
// only its own rendering.
struct ProgramExit {
  int code;
};
// InterpretOn installs this as the console's exit hook and catches what it throws, so the code
// becomes a return value there.
[[noreturn]] void ThrowExit(int code) { throw ProgramExit{code}; }

using msgrender::Say;

void SayFailure(std::string_view op, std::string_view name, int code) {
  msgrender::SayFailure(kHelp.name, op, name, code);
}

// The whole text must be the number: "12x" stops before the end and fails, as do an empty text, a
// leading space or plus sign, and a number too large for an int. "-5" parses, so callers check the
// range themselves.
bool ParseInt(std::string_view text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// The name without its directory.
std::string_view BaseName(std::string_view name) {
  // Backslash and colon count as separators too, so "C:\ART\MAIN.ANS" gives "MAIN.ANS". A name
  // with none comes back whole, and one that ends in a separator comes back empty. The result
  // points into the caller's text.
  std::size_t slash = name.find_last_of("/\\:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name;
}

// Eight digits, year first: 7 March 2024 gives "20240307". The remainders bound each field's
// width, so the text and its terminator take nine bytes of the sixteen.
std::string SauceDate() {
  const datetime::DateTimeRec now = datetime::Now();
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", unsigned{now.year} % 10000u,
                unsigned{now.month} % 100u, unsigned{now.day} % 100u);
  return date;
}

// The macro table from the configuration file: --config, or msgshow.cfg as
// MSGSHOW finds it. 0, or the failure's exit code (said on standard error).
int SetUpMacroTable(const Options& options, viewer::ViewerState& viewer, std::string* config_name) {
  std::string config;
  if (options.config) {
    config = *options.config;
    // Only a file named by --config must exist; the name LocateConfigFile settles on is handed to
    // InitMacroTable without this check.
    if (!files::FileExists(config)) {
      SayFailure("open", config, files::kFileNotFound);
      return kNotFoundExit;
    }
  } else {
    viewer::LocateConfigFile(viewer);
    config = viewer.ConfigFileName;
  }
  *config_name = config;
  // The table is loaded on a backend without a canvas, so console output made meanwhile reaches no
  // result. InterpretOn starts the console afresh for each file.
  console::StartOn(MakeRenderBackend(), console::kRows, false);
  try {
    viewer::InitMacroTable(viewer, config);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return 0;
}

// These codes reach the same switch as the short options' letters. Starting at 256 keeps them
// above every value a char can have.
enum LongOnly { kColumnsOption = 256, kTitle, kIndex, kVersion };

// With a null flag, getopt_long returns the last field as the option's code. The all-zero entry
// marks the end of the table and must stay last.
constexpr option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"directory", required_argument, nullptr, 'd'},
    {"rows", required_argument, nullptr, 'r'},
    {"config", required_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, 'h'},
    {"ice", no_argument, nullptr, 'i'},
    {"columns", required_argument, nullptr, kColumnsOption},
    {"title", required_argument, nullptr, kTitle},
    {"index", no_argument, nullptr, kIndex},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading colon makes getopt report a missing argument as ':' and print no message itself. A
// letter followed by a colon takes a value; i and h take none.
constexpr const char* kShortOptions = ":f:o:d:r:c:ih";

}  // namespace

// Values go straight into `options` as they are parsed, so after a failure it may be partly filled
// and must not be used. Checks that involve several options wait until all are read, which lets
// them come in any order.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  Options& o = *options;
  auto take = [&o](int c, const std::string& value, std::string* why) {
    switch (c) {
      case 'f': {
        Format f;
        if (!ParseFormat(value, &f)) {
          *why = "unknown format '" + value + "' (ansi, utf8, html or png)";
          return false;
        }
        o.format = f;
        return true;
      }
      case 'o':
        o.output = value;
        // An empty name is refused because later code reads an empty `output` or `directory` as
        // the option not having been given.
        if (o.output.empty()) {
          *why = "-o needs a name";
          return false;
        }
        return true;
      case 'd':
        o.directory = value;
        if (o.directory.empty()) {
          *why = "-d needs a name";
          return false;
        }
        return true;
      case 'r':
        // ParseInt stores the number before the range is checked, so 70000 is left in `rows` when
        // this fails. Zero is refused because it stands for the growing canvas.
        if (!ParseInt(value, &o.rows) || o.rows < 1 || o.rows > kMostRows) {
          *why = "--rows takes a number of rows from 1 to 65535";
          return false;
        }
        return true;
      case 'c':
        o.config = value;
        return true;
      case 'h':
        o.help = true;
        return true;
      case 'i':
        o.ice = true;
        return true;
      case kColumnsOption:
        if (!ParseInt(value, &o.columns) || (o.columns != 8 && o.columns != 9)) {
          *why = "--columns takes 8 or 9";
          return false;
        }
        return true;
      case kTitle:
        o.title = value;
        return true;
      case kIndex:
        o.index = true;
        return true;
      case kVersion:
        o.version = true;
        return true;
    }
    // Each code in the two option tables has its own case above, so a new option needs one too or
    // it would be accepted without effect.
    return true;
  };
  if (!console::ParseGnuOptions(kHelp.name, args, kShortOptions, kLongOptions, take, &o.files,
                                error))
    return false;
  // Help and version need no display file, so they skip the checks below; a malformed option has
  // already failed by now, even beside --help.
  if (o.help || o.version) return true;
  if (o.files.empty()) {
    *error = "no display file given";
    return false;
  }
  if (!CheckOutputOptions(o.output, o.directory, o.files.size(), error)) return false;
  if (o.index && o.directory.empty()) {
    *error = "--index needs -d";
    return false;
  }
  return true;
}

// --format wins over the extension: -o page.png with --format=ansi writes ANSI text into page.png.
// With -d and no --format the output name is empty, so the result is UTF-8 text.
bool ChooseFormat(const Options& options, Format* format, std::string* error) {
  if (options.format) {
    *format = *options.format;
    return true;
  }
  *format = Format::kUtf8;
  if (options.output.empty() || options.output == kStandard) return true;
  if (FormatOfName(options.output, format)) return true;
  *error = "cannot tell the format of '" + options.output +
           "' from its extension (.ans, .txt, .html, .htm or .png); give "
           "--format=ansi, utf8, html or png";
  return false;
}

namespace {

// A null `canvas` leaves the rows in the console's screen model, which Interpret reads after this
// returns. An exit raised while the file is shown comes back as its code, otherwise 0.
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

// The rows of an image in the making, no more than a PNG image can hold:
// the rows past the limit are counted and not kept, so a file far too tall
// costs no memory for what cannot be drawn.
class ImageRows final : public Writer {
 public:
  explicit ImageRows(Writer& ansi) : ansi_(ansi) {}
  void Row(const console::Cell* cells) override {
    // The count rises before the test, so row kPngMostRows is still kept and the next one is only
    // counted. Main compares the full count with the limit to refuse the image and say its height.
    if (++rows_ <= kPngMostRows) ansi_.Row(cells);
  }
  void Restart() override {
    ansi_.Restart();
    // Rows from before a restart must not count toward the height of the image that replaces them.
    rows_ = 0;
  }
  void Finish() override { ansi_.Finish(); }
  long long rows() const override { return rows_; }

 private:
  Writer& ansi_;
  long long rows_ = 0;
};

// Every row to a writer and the first screen's rows to a second one too
// (an index's thumbnail).
class FirstScreenToo final : public Writer {
 public:
  FirstScreenToo(Writer& all, Writer& first) : all_(all), first_(first) {}
  void Row(const console::Cell* cells) override {
    all_.Row(cells);
    // The second writer's count is read before the row is added, so it takes rows while it holds 0
    // to kRows - 1 and stops at kRows.
    if (first_.rows() < console::kRows) first_.Row(cells);
  }
  void Restart() override {
    all_.Restart();
    first_.Restart();
  }
  void Finish() override {
    all_.Finish();
    first_.Finish();
  }
  // The count comes from the writer that gets every row; the other one stops at a screenful.
  long long rows() const override { return all_.rows(); }

 private:
  Writer& all_;
  Writer& first_;
};

// The display file named `-`: standard input copied to a temporary file,
// which the viewer reads as any other. 0 or the DOS error.
class StandardInput {
 public:
  // Copy closes the temporary file but never puts it in place, so it stays a temporary until this
  // abandons it. The object must therefore outlive every reading of path().
  ~StandardInput() { replacement_.Abandon(&file_); }
  StandardInput() = default;
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;
  int Copy() {
    if (int e = replacement_.Begin(TemporaryName("input"), &file_); e != 0) return e;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
      const ssize_t n = ::read(0, buffer.data(), buffer.size());
      // A signal can interrupt the read before any byte arrives; that is neither an error nor the
      // end of the input.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return files::kDiskReadError;
      // Zero bytes mean the end of the input. If that comes at once, the copy is an empty file and
      // still counts as success.
      if (n == 0) break;
      if (int e = file_.Write(buffer.data(), static_cast<std::size_t>(n)); e != 0) return e;
    }
    path_ = file_.path();
    return file_.Close();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  files::Replacement replacement_;
  files::File file_;
};

// Three bytes become four digits, and a shorter tail is padded with '=' to four. The reserved size
// rounds up: four bytes need (4 + 2) / 3 * 4 = 8 characters.
std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i, rather than subtracting 2 from the size, keeps the unsigned arithmetic from
  // wrapping when there are fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Each byte passes through uint8_t first; where char is signed, a byte of 0x80 or more would
    // otherwise spread ones over the higher bits.
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1]))
                                << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    // Takes six bits at a time from the top: "Man" is 0x4D616E, which splits into 19, 22, 5 and
    // 46, giving "TWFu".
    for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
  }
  // One or two bytes are left over, with the absent ones taken as zero bits: "M" gives "TQ==" and
  // "Ma" gives "TWE=".
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::unique_ptr<Writer> MakeWriter(Format format, const Options& options, std::string_view title,
                                   Sink& sink, bool terminal) {
  switch (format) {
    case Format::kUtf8:
      return MakeUtf8Writer(options.ice, sink);
    case Format::kHtml:
      return MakeHtmlWriter(options.ice, title, sink);
    // PNG shares the ANSI writer because Main draws the image from that text once it is complete.
    // `title` matters only to HTML and `terminal` only to ANSI text.
    case Format::kAnsi:
    case Format::kPng:
      break;
  }
  AnsiOptions ansi{options.ice, SauceDate()};
  ansi.terminal = terminal;
  return MakeAnsiWriter(ansi, sink);
}

int Interpret(viewer::ViewerState& viewer, const std::string& name, int rows, bool ice,
              Writer& writer) {
  if (rows > 0) {
    // A screen of its own size: every one of its rows, blanks in their
    // colours included.
    const int e = InterpretOn(viewer, name, rows, false, nullptr);
    // With a fixed screen the writer gets nothing until the whole file has been shown, so a
    // failure leaves it untouched.
    if (e != 0) return e;
    const console::Screen& screen = console::ScreenModel();
    // Rows and columns count from 1, and the column comes first in at(). The address of a row's
    // first cell stands for the whole row.
    for (int r = 1; r <= screen.rows(); ++r) writer.Row(&screen.at(1, r));
    return 0;
  }
  // The canvas is given the output while the file is being shown, so the writer may already hold
  // rows when a failure comes back. The caller has to discard them, as Main does.
  Canvas canvas(writer, ice);
  const int e = InterpretOn(viewer, name, console::kRows, true, &canvas);
  if (e == 0) canvas.Finish(console::ScreenModel());
  return e;
}

// Everything that can refuse the run as a whole (options, format, macro table, standard input,
// names that clash) is settled before the first result is begun. After that a failure ends only
// its own file, and the loop goes on.
int Main(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    Say("msgrender: " + files::PrintableName(error) + " (msgrender --help shows the usage)");
    return kUsageExit;
  }
  if (options.help || options.version) {
    const bool ok =
        WriteAll(1, options.help ? console::HelpText(kHelp) : console::VersionText(kHelp.name));
    return ok ? 0 : files::kDiskWriteError;
  }
  Format format;
  if (!ChooseFormat(options, &format, &error)) {
    Say("msgrender: " + files::PrintableName(error));
    return kUsageExit;
  }
  const bool to_stdout =
      options.directory.empty() && (options.output.empty() || options.output == kStandard);
  const bool terminal = to_stdout && ::isatty(1);
  if (format == Format::kPng && !PngAvailable()) {
    std::string reason;
    // Called only for the reason it puts in `reason`; no image is wanted, hence the null pointer.
    PngImage({}, false, 8, nullptr, &reason);
    Say("msgrender: " + reason);
    return kUsageExit;
  }
  if (format == Format::kPng && terminal) {
    Say("msgrender: a PNG image is not written to a terminal; use -o or -d");
    return kUsageExit;
  }
  if (std::count(options.files.begin(), options.files.end(), kStandard) > 1) {
    Say("msgrender: standard input (-) can be read only once");
    return kUsageExit;
  }
  // The viewer's state for the whole run: the macro table set up once, each
  // file shown over it in turn.
  viewer::ViewerState viewer;
  std::string config;
  if (int e = SetUpMacroTable(options, viewer, &config); e != 0) return e;

  // Each input: as given, the name the viewer opens, its result's name ("" for
  // standard output) and its page's title.
  struct Job {
    std::string given, name, output, title;
  };
  std::vector<Job> jobs;
  // Declared outside the loop because the temporary copy must still be there when the second loop
  // renders it.
  StandardInput standard_input;
  for (const std::string& file : options.files) {
    Job job{file, {}, {}, {}};
    std::string shown_name;
    if (file == kStandard) {
      if (int e = standard_input.Copy(); e != 0) {
        SayFailure("read", "standard input", e);
        // Unlike a display file that cannot be opened later, this ends the whole run; no result
        // has been begun yet.
        return e;
      }
      job.name = standard_input.path();
      shown_name = "stdin";
    } else {
      // The resolved name, not the one typed, is used from here on: for the clash check, for
      // opening the file and for naming its result and title.
      job.name = viewer::ResolveDisplayFileName(file);
      shown_name = std::string(BaseName(job.name));
    }
    job.title = options.title.value_or(shown_name);
    if (!options.directory.empty()) {
      job.output = NameInDirectory(options.directory, shown_name, Extension(format));
    } else if (!to_stdout) {
      job.output = options.output;
    }
    jobs.push_back(std::move(job));
  }
  // No result may take the place of a file it, or another one, is made from.
  const std::string index_name = options.index ? options.directory + "/index.html" : "";
  // The configuration file counts as an input, so a result cannot replace it either.
  std::vector<std::string> outputs, inputs = {config};
  for (const Job& job : jobs) {
    outputs.push_back(job.output);
    outputs.push_back(index_name);
    inputs.push_back(job.name);
  }
  if (SayOutputOverInput(kHelp.name, outputs, inputs)) return kUsageExit;

  // Only the first code is kept: a file not found (2) followed by an image too tall (1) makes the
  // program exit with 2.
  int first_failure = 0;
  auto failed = [&](int code) {
    if (first_failure == 0) first_failure = code;
  };
  std::vector<IndexEntry> index;
  for (const Job& job : jobs) {
    if (!viewer::FileExists(job.name)) {
      SayFailure("open", job.name, files::kFileNotFound);
      failed(kNotFoundExit);
      continue;
    }
    // The objects from here to `pipe` hold references to earlier ones and are destroyed in reverse
    // order. The pipe must stay last, so that its destructor ends the thread before the writers
    // and sinks it uses are gone.
    Output output;
    StringSink image_text;  // the ANSI text an image is drawn from
    StringSink first_text;  // the first screen, for the index
    Sink& sink = format == Format::kPng ? static_cast<Sink&>(image_text) : output;
    std::unique_ptr<Writer> writer = MakeWriter(format, options, job.title, sink, terminal);
    ImageRows image_rows(*writer);
    // A row goes from the pipe through the thumbnail's splitter (if there is one) and the image's
    // row limit (for PNG) to the writer, which puts text into the sink.
    Writer* top = format == Format::kPng ? static_cast<Writer*>(&image_rows) : writer.get();
    std::unique_ptr<Writer> first = MakeAnsiWriter(AnsiOptions{options.ice}, first_text);
    FirstScreenToo with_first(*top, *first);
    // Where PNG images cannot be made, the index is still written, with entries that have no
    // thumbnail.
    const bool thumbnail = options.index && PngAvailable();
    if (thumbnail) top = &with_first;
    // The rows are formatted and written on a thread of their own while
    // the interpreter goes on; but not for standard output, whose first
    // full block begins a temporary file: the list of temporary files that
    // the signal handlers remove is changed only on this thread.
    RowPipe pipe(*top, !job.output.empty());

    // A text result is written as it is made; an image is drawn whole first
    // (its file is begun only then, so a failure to draw touches nothing).
    auto begin = [&]() {
      if (job.output.empty()) {
        output.BeginStandardOutput();
        return 0;
      }
      const int e = output.BeginFile(job.output);
      if (e != 0) {
        SayFailure("create", job.output, e);
        failed(e);
      }
      return e;
    };
    if (format != Format::kPng && begin() != 0) continue;
    if (int e = Interpret(viewer, job.name, options.rows, options.ice, pipe); e != 0) {
      // The thread may still be writing rows into `output`, so it has to be stopped before the
      // file is abandoned. Interpret has already said why it failed.
      pipe.Stop();
      output.Abandon();
      failed(e);
      continue;
    }
    // Waits for the rows in flight, so the row count and the collected texts read below are
    // complete and no longer changing.
    pipe.Finish();
    if (format == Format::kPng) {
      if (image_rows.rows() > kPngMostRows) {
        Say("msgrender: " + files::PrintableName(job.given) + ": the image would be " +
            std::to_string(image_rows.rows()) + " rows tall; a PNG image holds at most " +
            std::to_string(kPngMostRows) + " rows");
        output.Abandon();
        failed(kUsageExit);
        continue;
      }
      std::string png;
      if (!PngImage(AnsiBody(image_text.bytes()), options.ice, options.columns, &png, &error)) {
        Say("msgrender: " + files::PrintableName(job.given) + ": " + error);
        output.Abandon();
        failed(kUsageExit);
        continue;
      }
      image_text.Restart();
      if (begin() != 0) continue;
      output.Append(png);
    }
    // A text result's last bytes and an image alike count as written only once this succeeds; a
    // failure here also keeps the file out of the index.
    if (int e = output.Commit(); e != 0) {
      if (job.output.empty()) {
        WriteAll(2, files::FailureText(kHelp.name, "cannot write standard output", {}, e));
      } else {
        SayFailure(output.error_op(), job.output, e);
      }
      failed(e);
      continue;
    }
    if (options.index) {
      // Only results in place get an entry, so the page links no failed file. The bare name is
      // enough because the index lies in the same directory.
      IndexEntry entry{std::string(BaseName(job.output)), job.title, {}};
      std::string png;
      // A thumbnail that cannot be drawn is not a failure; the entry just goes without one. It
      // uses 8 pixels a column whatever --columns says.
      if (thumbnail && PngImage(AnsiBody(first_text.bytes()), options.ice, 8, &png, &error))
        entry.thumbnail = Base64(png);
      index.push_back(std::move(entry));
    }
  }
  // Written last, once the fate of each result is known. It is written even if some or all files
  // failed, and its own failure sets the exit code only if nothing failed before.
  if (options.index) {
    Output output;
    if (int e = output.BeginFile(index_name); e != 0) {
      SayFailure("create", index_name, e);
      failed(e);
    } else {
      output.Append(HtmlIndexPage(index));
      if (int committed = output.Commit(); committed != 0) {
        SayFailure(output.error_op(), index_name, committed);
        failed(committed);
      }
    }
  }
  return first_failure;
}

}  // namespace msgrender
