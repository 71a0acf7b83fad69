// The sample board as the README's first command shows it: the welcome
// display file's first page, up to the first pause, starts with its title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/run.h"

namespace {

TEST(SampleBoard, WelcomeShowsItsTitleOnTheFirstPage) {
  testsupport::TempDir board;
  const std::string command = std::string(MKSAMPLE) + " '" + board.path() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  testsupport::RunOptions o;
  o.cwd = board.path();
  o.args = {"welcome"};
  o.keys = "|x|x|x";  // one key at each pause
  o.env = {{"TG", "."}};
  const auto r = RunProgram(MSGSHOW, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(r.snapshots.size(), 2u);
  const auto& first_pause = r.snapshots.front();
  ASSERT_EQ(first_pause.kind, "wait");
  EXPECT_EQ(first_pause.Row(1), " Colour codes") << first_pause.Screen();
  EXPECT_EQ(first_pause.Row(25), "Press a key for more...");
}

}  // namespace
