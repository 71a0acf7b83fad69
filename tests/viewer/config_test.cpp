// msgshow.cfg: the line rules (three leading characters taken whatever they
// are, the value kept exactly and cut at 255, 26 ending the file) and where
// the file is looked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

// Checks configuration in two separate halves. ReadConfigFile is handed a ready ConfigFileName in
// a temporary directory and is judged by which table entries moved away from the built-in values.
// LocateConfigFile is judged by the path it builds from the process environment, which Locate
// saves through this pointer, replaces and puts back, so the cases cannot affect one another.
extern char** environ;

namespace {

using testsupport::TempDir;

// The entries whose value differs from the built-in one.
std::map<std::string, std::string> Changed(const viewer::ViewerState& s) {
  std::map<std::string, std::string> changed;
  // Table and defaults are matched by index. A config line that repeats the built-in value leaves
  // no trace here, so a case needs a value that differs from it.
  for (std::size_t i = 0; i < viewer::kMacroCount; ++i) {
    std::string value(s.MacroTable[i].view());
    if (value != viewer::kMacroDefaults[i].value) changed[viewer::kMacroDefaults[i].key] = value;
  }
  return changed;
}

TEST(ConfigFileTest, EachLineReplacesTheEntryOfItsKey) {
  const std::string x300(300, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::string> want;
  };
  // The reader takes three characters blindly, then a value up to a carriage return. In
  // "\r\nCA=1\r\n" the three are CR, LF and C, so "A=1" becomes the value of a key that does not
  // exist. In "CA\r\nCB=2\r\n" the CR serves as separator and CA gets "\nCB=2".
  const std::vector<Case> cases = {
      {"key, separator, value", "CA=28800\r\n", {{"CA", "28800"}}},
      {"empty value", "CA=\r\n", {{"CA", ""}}},
      {"trailing blanks kept", "CA= 1  \r\n", {{"CA", " 1  "}}},
      {"any separator", "CA 1\r\nCB\t2\r\nCCx3\r\n", {{"CA", "1"}, {"CB", "2"}, {"CC", "3"}}},
      {"no separator loses a character", "CA28800\r\n", {{"CA", "8800"}}},
      {"value kept exactly", "CA=~UF`0C|07\xB0\t;\r\n", {{"CA", "~UF`0C|07\xB0\t;"}}},
      {"last line wins", "CA=1\r\nCA=2\r\n", {{"CA", "2"}}},
      {"no line end at the end", "CA=1", {{"CA", "1"}}},
      {"comment", ";A=1\r\nCB=2\r\n", {{"CB", "2"}}},
      {"lower case and blank first ignored", "ca=1\r\nCa=1\r\n CA=1\r\n", {}},
      {"codes that are no keys ignored", "DA=1\r\nEC=1\r\nSD=1\r\nST=1\r\nSC=1\r\nXY=1\r\n", {}},
      {"empty line loses the next line", "\r\nCA=1\r\nCB=2\r\n", {{"CB", "2"}}},
      {"one-character line loses the next line", ";\r\nCA=1\r\nCB=2\r\n", {{"CB", "2"}}},
      {"two-character key line takes the next line",
       "CA\r\nCB=2\r\nCC=3\r\n",
       {{"CA", "\nCB=2"}, {"CC", "3"}}},
      {"line feeds alone never end a line", "CA=1\nCB=2\nCC=3\n", {{"CA", "1\nCB=2\nCC=3\n"}}},
      {"value cut at 255, next line read",
       "CA=" + x300 + "\r\nCB=2\r\n",
       {{"CA", x300.substr(0, 255)}, {"CB", "2"}}},
      {"LF-only file: one long value",
       "CA=" + std::string(100, 'y') + "\nCB=" + x300 + "\nCC=3\n",
       {{"CA", (std::string(100, 'y') + "\nCB=" + x300).substr(0, 255)}}},
      {"26 at a line start ends the file",
       "CA=1\r\n\x1A"
       "CB=2\r\n",
       {{"CA", "1"}}},
      {"26 at the first line start",
       "\x1A"
       "CA=1\r\nCB=2\r\n",
       {}},
      {"26 inside a value ends the file",
       "CA=1\x1A"
       "2\r\nCB=2\r\n",
       {{"CA", "1"}}},
      {"26 past the 255th character ends the file",
       "CA=" + x300 + "\x1A\r\nCB=2\r\n",
       {{"CA", x300.substr(0, 255)}}},
      {"26 as the second character is taken", "C\x1A=1\r\nCB=2\r\n", {{"CB", "2"}}},
      {"26 as the separator is taken",
       "CA\x1A"
       "1\r\nCB=2\r\n",
       {{"CA", "1"}, {"CB", "2"}}},
      {"one line feed belongs to the line end",
       "CA=1\r\n\nCB=2\r\nCC=3\r\n",
       {{"CA", "1"}, {"CC", "3"}}},
      {"a lone carriage return is a line of its own",
       "CA=1\r\r\nCB=2\r\nCC=3\r\n",
       {{"CA", "1"}, {"CC", "3"}}},
      {"empty file", "", {}},
      {"pause text", "SP=`0EMore...\r\n", {{"SP", "`0EMore..."}}},
      {"entries with the same built-in value are separate",
       "CB=1\r\nUH=x\r\n",
       {{"CB", "1"}, {"UH", "x"}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    testsupport::WriteFile(dir / "msgshow.cfg", c.file);
    viewer::ViewerState s;
    // The table is filled first because reading replaces only the entries a line names; the others
    // must still hold their built-in values when Changed compares them.
    s.MacroTable = viewer::BuiltInValues();
    s.ConfigFileName = dir / "msgshow.cfg";
    viewer::ReadConfigFile(s);
    // The whole map is compared, so an entry changed by mistake fails the case just as a missing
    // one does.
    EXPECT_EQ(Changed(s), c.want) << c.name;
  }
}

// Runs LocateConfigFile with exactly `variables` as the environment, in
// that order, and gives ConfigFileName.
std::string Locate(const std::vector<std::string>& variables) {
  std::vector<std::string> saved;
  // The entries are copied as strings before clearenv, after which the old block can no longer be
  // walked.
  for (char** e = environ; *e; ++e) saved.emplace_back(*e);
  std::vector<std::string> storage = variables;  // putenv keeps the pointers
  clearenv();
  for (std::string& v : storage) putenv(v.data());
  viewer::ViewerState s;
  viewer::LocateConfigFile(s);
  // The environment still points into storage, so it is emptied before storage is destroyed on
  // return.
  clearenv();
  for (const std::string& v : saved) {
    // Split at the first equals sign, so a value may itself contain more of them. setenv copies
    // both parts, so the restored entries do not depend on saved.
    std::size_t eq = v.find('=');
    if (eq != std::string::npos) setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
  }
  return s.ConfigFileName;
}

TEST(LocateConfigFileTest, LastMatchingVariableWins) {
  struct Case {
    std::vector<std::string> env;
    const char* want;
  };
  // Position in the environment decides, not a ranking of the names: TG=/a followed by TELEGARD=/b
  // gives /b, and the reverse order gives /a. Names must match exactly, including case, and the
  // file name is appended to the value unchanged, so an empty TG gives "\msgshow.cfg".
  const Case cases[] = {
      {{"PATH=/bin"}, ""},  // no directory: the built-in values stand
      {{"TG=C:\\BBS"}, "C:\\BBS\\msgshow.cfg"},
      {{"TELEGARD=/bbs"}, "/bbs\\msgshow.cfg"},
      {{"BBS=/bbs"}, "/bbs\\msgshow.cfg"},
      {{"TG=/a", "TELEGARD=/b"}, "/b\\msgshow.cfg"},
      {{"TELEGARD=/b", "TG=/a"}, "/a\\msgshow.cfg"},
      {{"BBS=/c", "TG=/a", "TELEGARD=/b"}, "/b\\msgshow.cfg"},
      {{"TG=/a", "BBS=/c", "PATH=/bin"}, "/c\\msgshow.cfg"},
      {{"TG=/a", "tg=/x", "TG =/y", "TGX=/z", "XTG=/w", "Bbs=/v"}, "/a\\msgshow.cfg"},
      {{"TG=C:\\BBS\\"}, "C:\\BBS\\\\msgshow.cfg"},  // nothing done at the seam
      {{"TG="}, "\\msgshow.cfg"},
      {{"TG=a=b c "}, "a=b c \\msgshow.cfg"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& v : c.env) joined += v + " ";
    EXPECT_EQ(Locate(c.env), c.want) << joined;
  }
}

}  // namespace
