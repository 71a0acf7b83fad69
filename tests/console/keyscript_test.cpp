// The headless key script.
#include "console/keyscript.h"

#include <gtest/gtest.h>

namespace console {
namespace {

using Keys = std::vector<std::uint8_t>;

// Extended keys come out as two codes, a 0 and then the key's own code, so {up}{down} gives 0, 72,
// 0, 80. An empty script still gives one group without keys, and "|A" gives an empty group before
// the one with 'A'.
TEST(KeyScriptTest, ParsesKeysAndGroups) {
  struct Case {
    const char* script;
    std::vector<Keys> groups;
  };
  const Case cases[] = {
      {"", {{}}},
      {"Ab", {{'A', 'b'}}},
      {"A|B", {{'A'}, {'B'}}},
      {"|A", {{}, {'A'}}},
      {"\\r\\n\\e\\b\\t\\\\\\|\\{", {{13, 10, 27, 8, 9, '\\', '|', '{'}}},
      {"\\x00\\xff\\x1B", {{0, 255, 27}}},
      {"{enter}{ESC}{bs}{tab}", {{13, 27, 8, 9}}},
      {"{up}{down}{left}{right}", {{0, 72, 0, 80, 0, 75, 0, 77}}},
      {"{home}{end}{pgup}{pgdn}{ins}{del}", {{0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}}},
      {"{f1}{f7}{f10}{f11}{f12}", {{0, 59, 0, 65, 0, 68, 0, 133, 0, 134}}},
      {"{alt-x}{ALT-A}{alt-q}{alt-1}{alt-0}", {{0, 45, 0, 30, 0, 16, 0, 120, 0, 129}}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto groups = ParseKeyScript(c.script, &error);
    EXPECT_EQ(error, "") << c.script;
    // A fatal check, because the loop below runs over the parsed groups and would index past
    // c.groups if there were more of them.
    ASSERT_EQ(groups.size(), c.groups.size()) << c.script;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(groups[i].keys, c.groups[i]) << c.script << " group " << i;
      EXPECT_FALSE(groups[i].ctrl_break);
    }
  }
}

// {break} closes its group without a bar: "ab{break}c" gives a, b with the flag set, then a second
// group with c.
TEST(KeyScriptTest, BreakEndsItsGroup) {
  std::string error;
  auto groups = ParseKeyScript("ab{break}c", &error);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].keys, (Keys{'a', 'b'}));
  EXPECT_TRUE(groups[0].ctrl_break);
  EXPECT_EQ(groups[1].keys, (Keys{'c'}));
}

// A refused script gives no groups at all, which differs from the one empty group of an empty
// script, and the error text is filled.
TEST(KeyScriptTest, RejectsBadScripts) {
  for (const char* bad :
       {"{nokey}", "{up", "\\", "\\q", "\\x4", "\\xZZ", "{alt-}", "{alt--}", "{alt-xy}"}) {
    std::string error;
    EXPECT_TRUE(ParseKeyScript(bad, &error).empty()) << bad;
    EXPECT_NE(error, "") << bad;
  }
}

}  // namespace
}  // namespace console
