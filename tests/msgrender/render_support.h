// Helpers of the msgrender tests: running the built msgrender and msgshow,
// reading a UTF-8 rendering back into cells, decoding PNG images, and
// finding the optional tools the tests compare with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "tests/support/run.h"

namespace rendertest {

// msgrender in `dir` with `args`, the clock fixed, no TG/TELEGARD/BBS.
testsupport::RunResult RunRender(const testsupport::TempDir& dir,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& env = {});

// Rows of cells read back from Utf8Text output: SGR sequences of the
// terminal renderer's form, glyphs decoded to CP437. Each row holds only the
// cells the text shows (trailing bare blanks were dropped).
std::vector<std::vector<console::Cell>> ParseUtf8(std::string_view text, bool ice = false);
// The text without its SGR sequences.
std::string StripSgr(std::string_view text);

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;            // width * height * 3
  std::uint32_t Pixel(int x, int y) const;  // 0xRRGGBB
};
// False when the bytes are no PNG image or the tests were built without a
// PNG decoder.
bool DecodePng(const std::string& bytes, Image* image);
bool CanDecodePng();

// The 16 VGA colours as 0xRRGGBB, by PC colour number.
std::uint32_t VgaColour(int colour);
// The background colour a cell shows (with iCE colours blink makes it bright).
int CellBackground(std::uint8_t attr, bool ice);

// The full path of a tool on PATH, or "" when it is missing.
std::string FindTool(const std::string& name);

// Runs a command line through /bin/sh, its output captured; gives the exit code.
int Shell(const std::string& command, std::string* output = nullptr);

// Writes the sample board (mksample) into `dir`.
void MakeSampleBoard(const std::string& dir);
// The display files of the sample board by name.
std::vector<std::string> SampleDisplayFiles(const std::string& dir);

}  // namespace rendertest
