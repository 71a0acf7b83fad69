// The display loop's fast path for runs of plain characters against the
// byte-by-byte loop, over the display interpreter's fuzz seeds (the sample
// board's display files and files around every code form, each with each
// key script): the same screens at every key wait and at the end, the same
// exit code and line count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/keyscript.h"
#include "fuzz/viewer/keyscripts.h"
#include "tests/support/run.h"
#include "tests/support/seeds.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace {

// The headless backend's key script, with the screen kept at every wait and
// at the end.
class RecordingBackend final : public console::Backend {
 public:
  RecordingBackend(std::string_view keys, std::vector<std::string>* screens) : screens_(screens) {
    std::string error;
    groups_ = console::ParseKeyScript(keys, &error);
  }
  Wait Start(console::Screen&, console::KeyQueue& keys) override {
    return Release(keys) ? Wait::kBreak : Wait::kKeys;
  }
  void AfterOutput(console::Screen&) override {}
  void PollKeys(console::Screen&, console::KeyQueue&) override {}
  bool Live() const override { return false; }
  Wait WaitForKeys(console::Screen& screen, console::KeyQueue& keys) override {
    Record(screen, "wait");
    while (keys.empty()) {
      if (next_ >= groups_.size()) return Wait::kBreak;
      if (Release(keys)) return Wait::kBreak;
    }
    return Wait::kKeys;
  }
  void Sleep(console::Screen&, int) override {}
  void Stop(console::Screen& screen) override { Record(screen, "exit"); }

 private:
  bool Release(console::KeyQueue& keys) {
    if (next_ >= groups_.size()) return false;
    const console::KeyGroup& g = groups_[next_++];
    keys.insert(keys.end(), g.keys.begin(), g.keys.end());
    return g.ctrl_break;
  }
  void Record(const console::Screen& screen, const char* kind) {
    screens_->push_back(std::string(kind) + " cursor " + std::to_string(screen.column()) + "," +
                        std::to_string(screen.row()) + " attr " + std::to_string(screen.attr()) +
                        "\n" + screen.DumpText() + screen.DumpAttrs());
  }
  std::vector<console::KeyGroup> groups_;
  std::size_t next_ = 0;
  std::vector<std::string>* screens_;
};

struct Exit {
  int code;
};
[[noreturn]] void ThrowExit(int code) { throw Exit{code}; }

struct Outcome {
  std::vector<std::string> screens;
  int code = 0;
  int line_count = 0;
};

Outcome Show(const std::string& path, std::string_view keys, bool byte_by_byte) {
  Outcome o;
  console::StartOn(std::make_unique<RecordingBackend>(keys, &o.screens), console::kRows, false);
  console::SetExitHook(ThrowExit);
  viewer::ViewerState s;
  s.ByteByByte = byte_by_byte;
  try {
    console::ClearScreen();
    viewer::InitMacroTable(s, std::string());
    // A pause prompt that wraps and holds codes, as the fuzz target uses.
    s.MacroTable[static_cast<std::size_t>(viewer::MacroIndex('S', 'P'))] =
        viewer::Text("`1EPaused - press a key. |0C~UF~EC10 ~SP!" + std::string(50, '.'));
    s.DisplayFileName = path;
    viewer::ShowDisplayFile(s);
    console::Exit(0);
  } catch (const Exit& e) {
    o.code = e.code;
  }
  o.line_count = s.LineCount;
  return o;
}

TEST(DisplayFastPath, ShowsWhatTheByteByByteLoopShowsOverTheFuzzSeeds) {
  const auto& seeds = testsupport::FuzzSeeds();
  ASSERT_GT(seeds.size(), 20u);
  testsupport::TempDir dir;
  const std::string path = dir / "t.msg";
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string& seed = seeds[i];
    if (seed.empty()) continue;
    const std::string_view keys = viewerfuzz::kKeyScripts[static_cast<unsigned char>(seed[0]) %
                                                          viewerfuzz::kKeyScripts.size()];
    testsupport::WriteFile(path, seed.substr(1));
    const Outcome fast = Show(path, keys, false);
    const Outcome slow = Show(path, keys, true);
    EXPECT_EQ(fast.code, slow.code) << "seed " << i;
    EXPECT_EQ(fast.line_count, slow.line_count) << "seed " << i;
    ASSERT_EQ(fast.screens.size(), slow.screens.size()) << "seed " << i;
    for (std::size_t s = 0; s < fast.screens.size(); ++s) {
      EXPECT_EQ(fast.screens[s], slow.screens[s]) << "seed " << i << ", screen " << s + 1;
    }
  }
}

// Colour codes one after another over the end of the reader's buffer, at
// each place a code can be cut (and a code that is none among them): taken
// whole from the buffer or a byte at a time, the screens are the same.
TEST(DisplayFastPath, ColourCodesAcrossTheReadersBufferShowWhatTheByteByByteLoopShows) {
  testsupport::TempDir dir;
  const std::string path = dir / "t.msg";
  std::string codes;
  while (codes.size() < 70000) codes += "`1Ea|0Bb|07`ZZc";
  for (std::size_t pad = 0; pad < 3; ++pad) {
    testsupport::WriteFile(path, std::string(pad, 'p') + codes);
    const Outcome fast = Show(path, "", false);
    const Outcome slow = Show(path, "", true);
    EXPECT_EQ(fast.code, slow.code) << "pad " << pad;
    ASSERT_EQ(fast.screens.size(), slow.screens.size()) << "pad " << pad;
    for (std::size_t s = 0; s < fast.screens.size(); ++s)
      EXPECT_EQ(fast.screens[s], slow.screens[s]) << "pad " << pad << ", screen " << s + 1;
  }
}

}  // namespace
