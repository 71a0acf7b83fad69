// MSGSHOW's start-up, the display loop, the page pause and the abort, and
// the small routines the rest of the viewer shares.
#include <algorithm>
#include <array>
#include <span>

#include "console/bytescan.h"
#include "console/colours.h"
#include "console/console.h"
#include "files/file.h"
#include "viewer/colour.h"
#include "viewer/macrocodes.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace viewer {

std::string DisplayFileName;
files::ByteReader DisplayFile;
std::uint8_t CurrentChar = 0;
std::uint8_t LineCount = 0;
bool PagingEnabled = true;
bool AbortEnabled = true;
bool Aborted = false;
bool RenderMode = false;
bool ByteByByteDisplay = false;

namespace {

constexpr std::string_view kBanner = "MSGSHOW 1.1 - display file viewer";

[[noreturn]] void DisplayReadFailed() {
  console::RunError(DisplayFile.error(), "read " + DisplayFileName);
}

// Waits for one key and takes it, with the second code of an extended key.
void TakeKey() {
  if (console::ReadKey() == 0) console::ReadKey();
}

}  // namespace

void WriteColoured(std::uint8_t colour, std::string_view text) {
  SetForeground(colour);
  console::Write(text);
}

void WriteLineColoured(std::uint8_t colour, std::string_view text) {
  WriteColoured(colour, text);
  console::WriteLine();
}

std::string TwoDigitText(std::uint16_t number) {
  std::string s = std::to_string(number);
  if (s.size() == 1) s.insert(s.begin(), '0');
  return s;
}

std::string NumberText(std::int16_t number) { return std::to_string(number); }

bool FileExists(std::string_view name) { return files::FileExists(name); }

std::uint8_t ReadChar() {
  std::uint8_t c = DisplayFile.ReadChar();
  if (DisplayFile.error() != 0) DisplayReadFailed();
  return c;
}

bool AtLineEnd() {
  bool end = DisplayFile.AtLineEnd();
  if (DisplayFile.error() != 0) DisplayReadFailed();
  return end;
}

bool AtEnd() {
  bool end = DisplayFile.AtEnd();
  if (DisplayFile.error() != 0) DisplayReadFailed();
  return end;
}

void ShowBanner() {
  console::WriteLine();
  WriteLineColoured(console::kWhite, kBanner);
  console::WriteLine();
}

void ShowUsage() {
  WriteColoured(console::kLightRed, "USAGE:  ");
  WriteLineColoured(console::kLightGrey, "MSGSHOW filename[.msg]");
}

void ResolveDisplayFileName() {
  // Only the first parameter counts.
  DisplayFileName = ResolveDisplayFileName(console::ParamStr(1));
}

std::string ResolveDisplayFileName(std::string_view typed) {
  // Case is left to the file layer.
  std::string with_extension = std::string(typed) + ".msg";
  if (FileExists(typed)) return std::string(typed);
  if (FileExists(with_extension)) return with_extension;
  return std::string(typed);
}

void PagePause() {
  LineCount = 0;
  std::uint8_t saved = console::TextAttr();
  console::WriteLine();
  // Modifiers still pending are used up on the prompt; its colour code acts.
  WriteWithColourCodes(FormatValue(MacroValue("SP")));
  TakeKey();
  console::SetTextAttr(saved);
  // The prompt vanishes: its last row is cleared, and the pending carriage
  // return and line feed bring the text back onto that row.
  console::MoveTo(1, console::CursorRow());
  console::ClearToEndOfRow();
  console::MoveTo(1, console::CursorRow() - 1);
}

void AbortDisplay() {
  TakeKey();
  console::WriteLine();
  WriteLineColoured(console::kLightRed, "Aborted.");
  viewer::SetForeground(console::kLightGrey);
}

// Bytes that start a code or end the display, and bytes whose presence
// next makes a line end count: a run of plain bytes contains none of the
// first kind and is followed, byte for byte, by none of the second.
constexpr std::array<std::uint8_t, 4> kStopsRun = {kBackquote, kPipe, kTilde, 26};
constexpr std::array<std::uint8_t, 5> kStopsPagedRun = {kBackquote, kPipe, kTilde, 13, 26};
// A run is written as one; keys are looked for before and after it.
constexpr std::size_t kLongestRun = 4096;

// How many of the buffered bytes the loop below would simply write, one
// pass each, with no line end counted: each is plain, and the byte after
// it is known and (while paging) not a line end. While paging, a carriage
// return is therefore never inside a run: it follows one, or starts none.
std::size_t PlainRun() {
  std::span<const std::uint8_t> b = DisplayFile.Buffered();
  std::size_t limit = std::min(b.size(), kLongestRun + 1);
  const std::uint8_t* p = b.data();
  if (!PagingEnabled) return limit == 0 ? 0 : console::FindFirstOf(p, limit - 1, kStopsRun);
  // While paging, a 13 never joins a run (that only makes runs shorter).
  // Every byte before the first one that stops a paged run joins, but the
  // last of them only when that stopper is a lead character rather than a
  // line end, and only when the stopper lies inside the scanned bytes.
  std::size_t j = console::FindFirstOf(p, limit, kStopsPagedRun);
  if (j == 0) return 0;
  if (j == limit || p[j] == 13 || p[j] == 26) return j - 1;
  return j;
}

void DisplayLoop() {
  while (!AtEnd()) {
    // Fast path: a run of plain characters goes to the screen at once. Every
    // pass it replaces would have written one character, counted no line and
    // found no key (a key already waiting takes the ordinary path, so the
    // display still stops after the first character).
    if (std::size_t n = PlainRun(); n > 1 && !(AbortEnabled && console::KeyPressed())) {
      std::span<const std::uint8_t> run = DisplayFile.Buffered().first(n);
      console::WriteRun(run);
      CurrentChar = run.back();
      DisplayFile.Skip(n);
      if (AbortEnabled && console::KeyPressed()) {
        Aborted = true;
        break;
      }
      continue;
    }
    CurrentChar = ReadChar();
    switch (CurrentChar) {
      case kBackquote:
      case kPipe:
        HandleColourCode(CurrentChar);
        break;
      case kTilde:
        HandleMacroCode(CurrentChar);
        break;
      default:
        console::Write(CurrentChar);
        break;
    }
    // One line test per pass, after the whole code: characters inside a code
    // are never looked at here.
    if (PagingEnabled) {
      if (AtLineEnd()) ++LineCount;
      if (LineCount == kLinesPerPage) PagePause();
    }
    if (AbortEnabled && console::KeyPressed()) Aborted = true;
    if (Aborted) break;
  }
}

void DisplayLoopByteByByte() {
  while (!AtEnd()) {
    CurrentChar = ReadChar();
    switch (CurrentChar) {
      case kBackquote:
      case kPipe:
        HandleColourCode(CurrentChar);
        break;
      case kTilde:
        HandleMacroCode(CurrentChar);
        break;
      default:
        console::Write(CurrentChar);
        break;
    }
    if (PagingEnabled) {
      if (AtLineEnd()) ++LineCount;
      if (LineCount == kLinesPerPage) PagePause();
    }
    if (AbortEnabled && console::KeyPressed()) Aborted = true;
    if (Aborted) break;
  }
}

void ShowDisplayFile() {
  console::Check(DisplayFile.Open(DisplayFileName), "open", DisplayFileName);
  LineCount = 0;
  AbortEnabled = !RenderMode;
  PagingEnabled = !RenderMode;
  Aborted = false;
  if (ByteByByteDisplay) {
    DisplayLoopByteByByte();
  } else {
    DisplayLoop();
  }
  if (Aborted) AbortDisplay();
  console::Check(DisplayFile.Close(), "close", DisplayFileName);
}

void Run() {
  // Every run starts on a cleared screen, before the configuration file is
  // looked for.
  console::ClearScreen();
  LocateConfigFile();
  InitMacroTable(ConfigFileName);
  if (console::ParamCount() == 0) {
    ShowBanner();
    console::WriteLine();
    ShowUsage();
    console::Exit(1);
  }
  ResolveDisplayFileName();
  if (!FileExists(DisplayFileName)) {
    ShowBanner();
    WriteColoured(console::kWhite, DisplayFileName);
    WriteLineColoured(console::kLightRed, " not found!");
    console::WriteLine();
    ShowUsage();
    console::ReportFailure(files::kFileNotFound, "open", DisplayFileName);
    console::Exit(2);
  }
  ShowDisplayFile();
}

}  // namespace viewer
