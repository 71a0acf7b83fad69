// The command-line checks msgrender and msgimport share: what -o and -d
// allow, and the name a result takes under -d.
#include "msgrender/command.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(SharedCommandLine, OutputAndDirectoryAgainstTheOperands) {
  struct Case {
    std::string output, directory;
    std::size_t operands;
    std::string error;  // "" when the command line can run
  };
  const Case cases[] = {
      {"", "", 3, ""},
      {"out", "", 1, ""},
      {"", "dir", 3, ""},
      {"out", "dir", 1, "-o and -d cannot be given together"},
      {"out", "dir", 2, "-o and -d cannot be given together"},  // the first fault is said
      {"out", "", 2, "-o writes one file; use -d for several"},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = msgrender::CheckOutputOptions(c.output, c.directory, c.operands, &error);
    EXPECT_EQ(ok, c.error.empty()) << c.output << "|" << c.directory << "|" << c.operands;
    EXPECT_EQ(error, c.error) << c.output << "|" << c.directory << "|" << c.operands;
  }
}

TEST(SharedCommandLine, NameInDirectoryReplacesTheLastExtension) {
  struct Case {
    const char* base;
    const char* name;
  };
  const Case cases[] = {
      {"art.ans", "out/art.msg"}, {"art.tar.ans", "out/art.tar.msg"},  // only the last extension
      {"art", "out/art.msg"},     {".ans", "out/.ans.msg"},  // a leading dot is no extension
      {"art.", "out/art.msg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(msgrender::NameInDirectory("out", c.base, ".msg"), c.name) << c.base;
}

}  // namespace
