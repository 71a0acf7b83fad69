// `sysopkit config`: Config.tg shown, and the BBS name and menu path set,
// through CFGVIEW's own record and save.
#include <array>
#include <optional>

#include "cli/commands.h"
#include "cli/input.h"
#include "configviewer/configviewer.h"

namespace cli {
namespace {

// Prints the board's configuration record as a table or JSON, or first stores a new BBS name or
// menu path in it. Both output forms walk one field table, so a field's key, label and place in
// the record are stated once. A set runs in a fixed order: options are taken out, every word is
// checked and converted, and only then is the record loaded, changed, written and shown.
struct Field {
  std::string_view name;
  std::string_view label;
  std::size_t offset;
};
// Row order is the output order in both forms. The array size must follow the rows: with a larger
// size the spare rows would be zeroed and show up as nameless fields at offset 0.
constexpr std::array<Field, 17> kFields = {{
    {"data-path", "Data path", configviewer::kDataPathOffset},
    {"text-path", "Text path", configviewer::kTextPathOffset},
    {"language-path", "Language path", configviewer::kLanguagePathOffset},
    {"menu-path", "Menu path", configviewer::kMenuPathOffset},
    {"logs-path", "Logs path", configviewer::kLogsPathOffset},
    {"message-path", "Message path", configviewer::kMessagePathOffset},
    {"semaphore-path", "Semaphore path", configviewer::kSemaphorePathOffset},
    {"attaches-path", "Attaches path", configviewer::kAttachesPathOffset},
    {"swap-path", "Swap path", configviewer::kSwapPathOffset},
    {"archiver-path", "Archiver path", configviewer::kArchiverPathOffset},
    {"protocol-path", "Protocol path", configviewer::kProtocolPathOffset},
    {"file-path", "File path", configviewer::kFilePathOffset},
    {"script-path", "Script path", configviewer::kScriptPathOffset},
    {"bbs-name", "BBS name", configviewer::kBbsNameOffset},
    {"bbs-phone", "BBS phone", configviewer::kBbsPhoneOffset},
    {"bbs-location", "BBS location", configviewer::kBbsLocationOffset},
    {"sysop-name", "Sysop's name", configviewer::kSysopNameOffset},
}};

void ShowConfig(const configviewer::ConfigRec& rec, Format format) {
  if (format == Format::kJson) {
    std::string& out = Out::Buffer();
    out.append("{\"version\":");
    AppendJsonString(out, configviewer::VersionText(rec));
    // Only the JSON form carries these two numbers; the table shows the version text alone.
    AppendJsonNumberMember(out, "major-version", rec[configviewer::kMajorVersionOffset]);
    AppendJsonNumberMember(out, "minor-version", rec[configviewer::kMinorVersionOffset]);
    for (const Field& f : kFields)
      AppendJsonTextMember(out, f.name, configviewer::TextAt(rec, f.offset));
    out.append("}\n");
    return;
  }
  PrintTable({"Field", "Value"}, [&rec](const auto& emit) {
    emit({PlainCell("Version"), PlainCell(configviewer::VersionText(rec))});
    for (const Field& f : kFields)
      emit({PlainCell(f.label), TextCell(configviewer::TextAt(rec, f.offset))});
  });
}

}  // namespace

int Config(Words words) {
  Format format;
  int exit_code = 0;
  // `set` counts only as the first word: `config --json set` loses its --json below and then fails
  // as the unknown config command 'set'.
  const bool set = !words.empty() && words.front() == "set";
  if (set) words.erase(words.begin());
  if (!TakeFormat(words, true, false, &format, &exit_code)) return exit_code;
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  if (!set) {
    if (!words.empty()) return UsageError("unknown config command '" + words.front() + "'");
    configviewer::ConfigViewerState cfg;
    configviewer::LoadConfig(cfg);
    ShowConfig(cfg.Config, format);
    return 0;
  }
  if (words.empty()) return UsageError("config set needs bbs-name=TEXT or menu-path=TEXT");
  // Every value is checked before the file is read, so a bad one writes
  // nothing.
  std::optional<std::string> bbs_name, menu_path;
  for (const std::string& w : words) {
    // The first '=' splits the word, so a value may hold more of them. Without one, eq is npos and
    // key is the whole word; the npos test must stay ahead of the use of eq + 1, which would wrap
    // to 0.
    const std::size_t eq = w.find('=');
    const std::string key = w.substr(0, eq);
    if (eq == std::string::npos || (key != "bbs-name" && key != "menu-path"))
      return UsageError("config set takes bbs-name=TEXT and menu-path=TEXT, not '" + w + "'");
    // An empty value still counts as given, so `bbs-name=` stores an empty name. When a key is
    // repeated the last value wins, but each one must convert.
    std::string value, error;
    if (!ToCp437(std::string_view(w).substr(eq + 1), &value, &error))
      return Refuse(key + ": " + error + "; nothing was written");
    (key == "bbs-name" ? bbs_name : menu_path) = value;
  }
  configviewer::ConfigViewerState cfg;
  configviewer::LoadConfig(cfg);
  if (bbs_name) {
    configviewer::SetBbsName(cfg.Config, *bbs_name);
    cfg.BbsNameSet = true;
  }
  if (menu_path) {
    configviewer::SetMenuPath(cfg.Config, *menu_path);
    cfg.MenuPathSet = true;
  }
  configviewer::WriteConfig(cfg);
  // Shows the record in memory, with the texts as the setters left them, not a fresh read of the
  // file.
  ShowConfig(cfg.Config, format);
  return 0;
}

}  // namespace cli
