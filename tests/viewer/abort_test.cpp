// The abort, in-process, so the keyboard buffer can be looked at afterwards:
// only the aborting key (both codes of an extended key) is taken, and the
// keys typed after it stay for whatever runs next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/run.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace {

TEST(AbortKeysTest, OnlyTheAbortingKeyIsTaken) {
  struct Case {
    const char* keys;
    std::vector<std::uint8_t> left;
  };
  const Case cases[] = {
      {"x", {}},
      {"xy", {'y'}},
      {"{up}y", {'y'}},
      {"x{up}", {0, 72}},
  };
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "t.msg", "abc\r\ndef\r\n");
  for (const Case& c : cases) {
    console::InitHeadless(c.keys);
    viewer::ViewerState s;
    s.MacroTable = viewer::BuiltInValues();
    s.DisplayFileName = dir / "t.msg";
    viewer::ShowDisplayFile(s);
    EXPECT_TRUE(s.Aborted) << c.keys;
    std::vector<std::uint8_t> left;
    while (console::KeyPressed()) left.push_back(console::ReadKey());
    EXPECT_EQ(left, c.left) << c.keys;
  }
}

}  // namespace
