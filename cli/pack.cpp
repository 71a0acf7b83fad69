// `sysopkit pack`: SMPACK's pack without a screen or a key, through SMPACK's
// own steps (its pass, locks, late-entry carry-over, backup and failure
// rules); what SMPACK would show goes to the console's screen in memory,
// which nobody sees.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/records.h"
#include "files/errors.h"
#include "files/names.h"
#include "shortmsgpack/shortmsgpack.h"

namespace cli {
namespace {

using shortmsgpack::kShortMsgRecSize;

void Summary(long total, long removed) {
  Out::Line("total " + std::to_string(total) + " removed " + std::to_string(removed) + " kept " +
            std::to_string(total - removed));
}

// Counts as the pass would, changing nothing: the file opened as SMPACK
// opens it, entries read in order, a trailing partial entry a read error.
// A backup the real pack would be refused is told in the failure line, with
// the pack's exit code, after the counts.
int CountOnly() {
  static std::array<std::uint8_t, kShortMsgRecSize * 400> block;
  long total = 0, removed = 0;
  // A shortmsg.bak that is a second name of the data file, which the pack
  // removes before it opens the file, must not refuse the open here.
  const bool double_name = files::IsExtraName(shortmsgpack::kBackupFile, shortmsgpack::kDataFile);
  ForEachRecord(
      shortmsgpack::kDataFile, kShortMsgRecSize, block,
      [&](std::int64_t, const std::uint8_t* bytes, std::size_t size) {
        if (size < kShortMsgRecSize)
          console::Check(files::kDiskReadError, "read", shortmsgpack::kDataFile);
        shortmsgpack::ShortMsgRec entry;
        std::memcpy(entry.data(), bytes, entry.size());
        ++total;
        removed += shortmsgpack::IsDeleted(entry);
      },
      double_name);
  Summary(total, removed);
  std::string backup;
  const int code = shortmsgpack::BackupRefusal(total, removed, &backup);
  if (code == files::kOk) return 0;
  Out::Flush();
  const std::string what = "a pack would fail to rename " +
                           files::PrintableName(files::FullPath(shortmsgpack::kDataFile)) + " to " +
                           files::PrintableName(files::FullPath(shortmsgpack::kBackupFile));
  const std::string line = files::FailureText("sysopkit", what, files::AlreadyExists(backup), code);
  std::fputs(line.c_str(), stderr);
  return code;
}

}  // namespace

int Pack(Words words) {
  const bool dry_run = TakeFlag(words, "--dry-run");
  bool note_always = false;
  for (auto it = words.begin(); it != words.end();) {
    if (it->starts_with("--note=")) {
      const std::string rule = it->substr(7);
      if (rule != "removed" && rule != "always")
        return UsageError("--note takes removed or always, not '" + rule + "'");
      note_always = rule == "always";
      it = words.erase(it);
    } else {
      ++it;
    }
  }
  int exit_code = 0;
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  if (!words.empty()) return UsageError("pack takes no arguments");
  if (dry_run) return CountOnly();
  shortmsgpack::PackState s;
  shortmsgpack::ClearCounts(s);
  shortmsgpack::OpenFiles(s);
  shortmsgpack::PackEntries(s);
  shortmsgpack::ShowCounts(s);
  shortmsgpack::SettleFiles(s);
  // A note that says nothing was removed is left out unless asked for.
  if (note_always || s.RemovedEntries > 0) shortmsgpack::AppendNote(s);
  shortmsgpack::CloseFiles(s);
  Summary(s.TotalEntries, s.RemovedEntries);
  return 0;
}

}  // namespace cli
