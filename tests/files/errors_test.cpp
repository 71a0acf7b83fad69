// The failure line's name escaping, checked against the escapes `ls -b`
// shows, and the line's form.
#include "files/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableName, EscapesControlsAndBytesThatAreNotUtf8) {
  struct Case {
    const char* what;
    // Held as std::string, so a row can give an explicit length, as the one with bytes 1 and 31
    // does.
    std::string name;
    std::string shown;
  };
  // Escapes are the backslash letters of C where one exists, otherwise three octal digits per
  // byte: 0x9b is 2*64 + 3*8 + 3, so \233. NEL is well-formed UTF-8 and still escaped, byte by
  // byte, because it is a control. The CSI literal is split in two since a hex escape would
  // otherwise take the following 2 as another digit.
  const Case cases[] = {
      {"plain", "laston.msg", "laston.msg"},
      {"blanks stay", "my board", "my board"},
      {"escape sequence", "a\x1b[2Jb", "a\\033[2Jb"},
      {"OSC title", "\x1b]0;owned\a", "\\033]0;owned\\a"},
      {"bell and the other lettered controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"NUL-adjacent controls", std::string("\x01\x1f", 2), "\\001\\037"},
      {"DEL", "del\x7f", "del\\177"},
      {"a backslash is doubled", "a\\b", "a\\\\b"},
      {"bytes 0x80-0xFF that are not UTF-8", "hi\x80\xff", "hi\\200\\377"},
      {"CP437 box bytes", "\xb3\xc4\xda", "\\263\\304\\332"},
      {"valid UTF-8 passes", "ok\xc3\xa9\xe2\x94\x80", "ok\xc3\xa9\xe2\x94\x80"},
      {"a C1 control in UTF-8 (NEL)", "c1\xc2\x85", "c1\\302\\205"},
      {"CSI as one byte",
       "\x9b"
       "2J",
       "\\2332J"},
      {"overlong slash", "\xc0\xaf", "\\300\\257"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"cut short at the end", "x\xe2\x94", "x\\342\\224"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::PrintableName(c.name), c.shown) << c.what;
}

TEST(FailureLine, NamesTheProgramTheOperationTheFileAndTheError) {
  EXPECT_EQ(files::FailureLine("smpack", "open", "/srv/bbs/shortmsg.dat", 2),
            "smpack: cannot open /srv/bbs/shortmsg.dat: file not found (DOS error 2)\n");
  // The file argument may hold two names. Each loses its drive letter and gets forward slashes,
  // and the fifth argument replaces the text for error 5 while the number stays.
  EXPECT_EQ(files::FailureLine("smpack", "rename", "C:\\bbs\\a.dat to \\bbs\\a.bak", 5,
                               files::AlreadyExists("/bbs/A.BAK")),
            "smpack: cannot rename /bbs/a.dat to /bbs/a.bak: /bbs/A.BAK already exists (DOS error "
            "5)\n");
  // The program's name is escaped too. Backslashes must become slashes before the escaping, or
  // those of \033 would be turned as well.
  EXPECT_EQ(files::FailureLine("x\x1b", "open", "/t/\x1b]2;t\a\xff", 3),
            "x\\033: cannot open /t/\\033]2;t\\a\\377: path not found (DOS error 3)\n");
  // With no file name the wording changes from "cannot" to "failed".
  EXPECT_EQ(files::FailureLine("p", "startup", "", 7),
            "p: startup failed: file error (DOS error 7)\n");
  EXPECT_EQ(files::FailureLine("p", "write", files::kStandardOutput, 101),
            "p: cannot write standard output: disk write error (DOS error 101)\n");
}

}  // namespace
