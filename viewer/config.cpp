// Finding and reading msgshow.cfg: lines of a two-letter key, one skipped
// character and a value that replaces the entry's built-in value.
#include <optional>

#include "console/console.h"
#include "files/textio.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kSemicolon = 59;

// The configuration file's line rules over the byte reader: a carriage
// return ends a line and takes one line feed right after it with it; a 26
// where a line starts or inside a value ends the file, while the three
// leading characters are taken whatever they are.
class ConfigReader {
 public:
  explicit ConfigReader(const std::string& name) : name_(name) {
    console::Check(reader_.Open(name), "open", name);
  }

  void Close() { console::Check(reader_.Close(), "close", name_); }

  // The next character, line ends included; 26 at the physical end.
  std::uint8_t ReadChar() {
    if (ahead_) {
      std::uint8_t c = *ahead_;
      ahead_.reset();
      return c;
    }
    return Checked(reader_.ReadChar());
  }

  // True when the next byte is 26 or no byte is left.
  bool AtEnd() { return !ahead_ && Checked(reader_.AtEnd()); }

  // The rest of the line up to, not including, the carriage return or the
  // 26; at most Text::kCapacity characters, the rest is left for SkipLine.
  Text ReadValue() {
    Text value;
    while (value.size() < Text::kCapacity && !AtLineEnd())
      value.Append(static_cast<char>(ReadChar()));
    return value;
  }

  // Past the carriage return that ends the line and one line feed after it.
  // Stops at a 26: the file ends there.
  void SkipLine() {
    while (!AtLineEnd()) ReadChar();
    if (AtEnd()) return;
    ReadChar();                                // the carriage return
    if (Checked(reader_.AtLineEnd())) return;  // a CR, a 26 or nothing follows
    std::uint8_t next = Checked(reader_.ReadChar());
    if (next != kLineFeed) ahead_ = next;
  }

 private:
  bool AtLineEnd() {
    if (ahead_) return false;  // a byte held back is never a line end
    return Checked(reader_.AtLineEnd());
  }

  template <typename T>
  T Checked(T result) {
    if (reader_.error() != 0) console::RunError(reader_.error(), "read " + name_);
    return result;
  }

  // One reader for the program's life, like the display file's: its buffer
  // is not made afresh for every file.
  static files::ByteReader& SharedReader() {
    static files::ByteReader reader;
    return reader;
  }

  files::ByteReader& reader_ = SharedReader();
  std::string name_;
  std::optional<std::uint8_t> ahead_;  // a byte read past a line end, not yet handed out
};

}  // namespace

void LocateConfigFile(ViewerState& s) {
  // Every TG, TELEGARD or BBS counts; the last in the environment wins.
  const std::string_view names[] = {"TG", "TELEGARD", "BBS"};
  std::optional<std::string> directory;
  const int count = console::EnvCount();
  for (int i = 1; i <= count; ++i) {
    std::string variable = console::EnvStr(i);
    std::size_t equals = variable.find('=');
    if (equals == std::string::npos) continue;
    std::string_view name(variable.data(), equals);
    for (std::string_view wanted : names) {
      if (name == wanted) directory = variable.substr(equals + 1);
    }
  }
  // Appended as it stands: the file layer turns the backslash into a
  // directory separator, and an empty value names the root directory.
  s.ConfigFileName = directory ? *directory + "\\msgshow.cfg" : std::string();
}

void ReadConfigFile(ViewerState& s) {
  ConfigReader file(s.ConfigFileName);
  // A 26 where a line starts ends the file, the first line's start included;
  // an empty file changes nothing.
  while (!file.AtEnd()) {
    std::uint8_t c1 = file.ReadChar();
    std::uint8_t c2 = file.ReadChar();
    file.ReadChar();  // the separator, whatever it is
    Text value = file.ReadValue();
    file.SkipLine();
    if (c1 == kSemicolon) continue;
    int entry = MacroIndex(c1, c2);
    if (entry >= 0) s.MacroTable[static_cast<std::size_t>(entry)] = value;
  }
  file.Close();
}

}  // namespace viewer
