// The headless backend: the screen lives only in memory, keys come from the
// key script, and snapshots of the screen go to a file. Tests and batch jobs
// run the programs through it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/keyscript.h"
#include "console/settings.h"
#include "files/errors.h"

namespace console {
namespace {

// A key script as parsed, with the parser's complaint (empty when none).
struct ParsedScript {
  std::string script;
  std::vector<KeyGroup> groups;
  std::string error;
};

// The last script parsed is kept: a batch of in-process runs restarts the
// console with the same script many times, and parsing it is most of the
// cost of a restart. Shared, so a backend keeps its groups when a later one
// parses another script.
std::shared_ptr<const ParsedScript> Parse(std::string_view script) {
  static std::shared_ptr<const ParsedScript> last;
  if (!last || last->script != script) {
    auto parsed = std::make_shared<ParsedScript>();
    parsed->script = script;
    parsed->groups = ParseKeyScript(script, &parsed->error);
    last = std::move(parsed);
  }
  return last;
}

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(std::string_view keys, std::string_view snapshot_file)
      : keys_(keys), snapshot_file_(snapshot_file) {}

  Wait Start(Screen& screen, KeyQueue& keys) override {
    const Settings& s = GetSettings();
    // No screen to look at: the start-up attribute is SYSOPKIT_ATTR's, blink
    // cleared as a terminal's cell under the cursor would be; unset, the
    // model's own default stays.
    if (s.start_attr >= 0) screen.set_attr(static_cast<std::uint8_t>(s.start_attr & 0x7F));
    script_ = Parse(keys_);
    if (!script_->error.empty()) {
      // The error quotes the script, which may hold any byte.
      std::string line = "SYSOPKIT_KEYS: " + files::PrintableName(script_->error) + "\n";
      ssize_t ignored = ::write(2, line.data(), line.size());
      (void)ignored;
    }
    // The first group is typed ahead.
    return Release(keys) ? Wait::kBreak : Wait::kKeys;
  }

  void AfterOutput(Screen&) override {}
  void PollKeys(Screen&, KeyQueue&) override {}
  bool Live() const override { return false; }

  Wait WaitForKeys(Screen& screen, KeyQueue& keys) override {
    Snapshot(screen, "wait");
    while (keys.empty()) {
      // A script that has run out ends the program as Ctrl-Break would.
      if (!script_ || next_ >= script_->groups.size()) return Wait::kBreak;
      if (Release(keys)) return Wait::kBreak;
    }
    return Wait::kKeys;
  }

  void Sleep(Screen&, int) override {}

  void Stop(Screen& screen) override { Snapshot(screen, "exit"); }

 private:
  // Puts the next group into the buffer; true when it ends in Ctrl-Break.
  bool Release(KeyQueue& keys) {
    if (!script_ || next_ >= script_->groups.size()) return false;
    const KeyGroup& g = script_->groups[next_++];
    keys.insert(keys.end(), g.keys.begin(), g.keys.end());
    return g.ctrl_break;
  }

  void Snapshot(const Screen& screen, const char* kind) {
    const std::string& path = snapshot_file_;
    if (path.empty()) return;
    char header[96];
    std::snprintf(header, sizeof header, "=== %d %s cursor %d,%d attr %02X\n", ++snapshots_, kind,
                  screen.column(), screen.row(), screen.attr());
    std::string out = header;
    out += screen.DumpText();
    out += "---\n";
    out += screen.DumpAttrs();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::write(fd, out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  std::string keys_;
  std::string snapshot_file_;
  std::shared_ptr<const ParsedScript> script_;
  std::size_t next_ = 0;
  int snapshots_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
  const Settings& s = GetSettings();
  return std::make_unique<HeadlessBackend>(s.keys, s.snapshot_file);
}

std::unique_ptr<Backend> MakeHeadlessBackend(std::string_view keys) {
  return std::make_unique<HeadlessBackend>(keys, "");
}

}  // namespace console
