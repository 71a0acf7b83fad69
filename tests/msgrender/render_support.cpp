// Helpers of the msgrender tests.
#include "tests/msgrender/render_support.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "console/cp437.h"

#ifdef SYSOPKIT_TEST_PNG
#include <png.h>
#endif

namespace rendertest {

testsupport::RunResult RunRender(const testsupport::TempDir& dir,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& env) {
  testsupport::RunOptions o;
  o.args = args;
  o.cwd = dir.path();
  o.env["TMPDIR"] = dir.path();  // its temporary files stay in the test's own directory
  // The caller's entries come after TMPDIR, so they can replace it. SYSOPKIT_CLOCK goes to the
  // run's clock option instead of its environment map.
  for (const auto& [k, v] : env) {
    if (k == "SYSOPKIT_CLOCK") {
      o.clock = v;
    } else {
      o.env[k] = v;
    }
  }
  return testsupport::RunProgram(MSGRENDER, o);
}

namespace {

// PC colour number of an SGR colour offset 0-7.
constexpr std::array<int, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Builds the attribute afresh from 7 on 0, so nothing carries over from the sequence before and a
// lone "0" gives 0x07. "0;97;44;5" gives foreground 7 + 8 = 15, background 1 and blink: 0x80 |
// 0x10 | 0x0F = 0x9F.
void ApplySgr(std::string_view params, std::uint8_t* attr, bool ice) {
  // "0;FG;BG[;5]" as the terminal renderer writes it, or "0".
  int fg = 7, bg = 0;
  bool blink = false;
  std::size_t i = 0;
  // With <= an empty parameter list still gets one pass, where atoi reads 0; the last pass sets i
  // to size + 1 and ends the loop.
  while (i <= params.size()) {
    std::size_t end = params.find(';', i);
    if (end == std::string_view::npos) end = params.size();
    int n = std::atoi(std::string(params.substr(i, end - i)).c_str());
    if (n >= 30 && n <= 37) fg = kPcColour[static_cast<std::size_t>(n - 30)];
    if (n >= 90 && n <= 97) fg = kPcColour[static_cast<std::size_t>(n - 90)] + 8;
    if (n >= 40 && n <= 47) bg = kPcColour[static_cast<std::size_t>(n - 40)];
    // The background has only three bits, so brightness is kept in the blink bit under iCE colours
    // and is dropped otherwise.
    if (n >= 100 && n <= 107) {
      bg = kPcColour[static_cast<std::size_t>(n - 100)];
      if (ice) blink = true;
    }
    if (n == 5) blink = true;
    i = end + 1;
  }
  *attr = static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg);
}

// Must be given a lead byte: a continuation byte would count as 2.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::vector<std::vector<console::Cell>> ParseUtf8(std::string_view text, bool ice) {
  std::vector<std::vector<console::Cell>> rows(1);
  std::uint8_t attr = console::kDefaultAttr;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b') {
      std::size_t m = text.find('m', i);
      // Skips the escape and the bracket: in "\x1b[0;31m" the 'm' is at 6, so four characters,
      // "0;31", are passed on.
      ApplySgr(text.substr(i + 2, m - i - 2), &attr, ice);
      i = m + 1;
    } else if (text[i] == '\n') {
      rows.emplace_back();
      // Colours do not run on past a line end; each row has to state its own.
      attr = console::kDefaultAttr;
      ++i;
    } else {
      std::size_t n = Utf8Length(static_cast<unsigned char>(text[i]));
      std::string glyph = console::Utf8ToCp437(text.substr(i, n));
      rows.back().push_back(console::Cell{static_cast<std::uint8_t>(glyph[0]), attr});
      i += n;
    }
  }
  // Only one empty row goes: "a\n\n" keeps "a" and a blank row, and empty text gives no rows.
  if (rows.back().empty()) rows.pop_back();  // after the last row's line end
  return rows;
}

std::string StripSgr(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b') {
      i = text.find('m', i) + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::uint32_t Image::Pixel(int x, int y) const {
  // Rows are packed without padding, so in an image 10 wide pixel (2, 1) starts at byte (10 + 2) *
  // 3 = 36. The caller keeps x and y inside the image.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
}

#ifdef SYSOPKIT_TEST_PNG
bool CanDecodePng() { return true; }

bool DecodePng(const std::string& bytes, Image* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  // Set before PNG_IMAGE_SIZE, which depends on the format; libpng then converts any colour type
  // to three bytes a pixel.
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  // A row stride of 0 means tightly packed rows, as Pixel expects.
  bool ok = png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}
#else
bool CanDecodePng() { return false; }
bool DecodePng(const std::string&, Image*) { return false; }
#endif

std::uint32_t VgaColour(int colour) {
  static constexpr std::uint32_t kVga[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kVga[colour & 15];
}

int CellBackground(std::uint8_t attr, bool ice) {
  // Blinking blue, colour 1, becomes 9 with iCE colours, which VgaColour shows as 0x5555FF.
  return console::Background(attr) + (ice && console::Blink(attr) ? 8 : 0);
}

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t end = p.find(':', i);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(i, end - i) + "/" + name;
    // The first match in PATH order wins, as in a shell.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    i = end + 1;
  }
  return {};
}

int Shell(const std::string& command, std::string* output) {
  FILE* f = ::popen(command.c_str(), "r");
  if (!f) return -1;
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  int status = ::pclose(f);
  if (output) *output = out;
  // A command ended by a signal gives -1, the same as a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeSampleBoard(const std::string& dir) {
  // The quotes allow spaces in the path, but not an apostrophe.
  Shell(std::string(MKSAMPLE) + " '" + dir + "' >/dev/null 2>&1");
}

std::vector<std::string> SampleDisplayFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // The length test keeps the subtraction from wrapping on short names, and leaves out a file
    // called just ".msg".
    if (name.size() > 4 && name.substr(name.size() - 4) == ".msg") names.push_back(name);
  }
  // Directory order is unspecified; sorting makes the list the same on every run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rendertest
