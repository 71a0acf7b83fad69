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

namespace {

constexpr std::string_view kBanner = "MSGSHOW 1.1 - display file viewer";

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

void DisplayReadFailed(const ViewerState& s) {
  console::RunError(s.DisplayFile.error(), "read " + s.DisplayFileName);
}

bool AtLineEnd(ViewerState& s) {
  bool end = s.DisplayFile.AtLineEnd();
  if (s.DisplayFile.error() != 0) DisplayReadFailed(s);
  return end;
}

bool AtEnd(ViewerState& s) {
  bool end = s.DisplayFile.AtEnd();
  if (s.DisplayFile.error() != 0) DisplayReadFailed(s);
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

void ResolveDisplayFileName(ViewerState& s) {
  // Only the first parameter counts.
  s.DisplayFileName = ResolveDisplayFileName(console::ParamStr(1));
}

std::string ResolveDisplayFileName(std::string_view typed) {
  // Case is left to the file layer.
  std::string with_extension = std::string(typed) + ".msg";
  if (FileExists(typed)) return std::string(typed);
  if (FileExists(with_extension)) return with_extension;
  return std::string(typed);
}

void PagePause(ViewerState& s) {
  s.LineCount = 0;
  std::uint8_t saved = console::TextAttr();
  console::WriteLine();
  // Modifiers still pending are used up on the prompt; its colour code acts.
  WriteWithColourCodes(FormatValue(s, MacroValue(s, "SP")));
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
// A run is written as one; keys are looked for before and after it. As long
// as the reader's buffer, so a screenful that a run scrolls away is never
// drawn (the screen model skips it), and a key is still seen within
// microseconds.
constexpr std::size_t kLongestRun = 64 * 1024;
// A rendering's canvas grows a row at every line end of a run and hands its
// rows on only once the run is written: its runs are shorter, so that a
// file of line feeds makes it a few thousand rows tall at most.
constexpr std::size_t kLongestRenderedRun = 4 * 1024;

// How many of the buffered bytes the loop below would simply write, one
// pass each, with no line end counted: each is plain, and the byte after
// it is known and (while paging) not a line end. While paging, a carriage
// return is therefore never inside a run: it follows one, or starts none.
std::size_t PlainRun(ViewerState& s) {
  std::span<const std::uint8_t> b = s.DisplayFile.Buffered();
  std::size_t limit = std::min(b.size(), (s.RenderMode ? kLongestRenderedRun : kLongestRun) + 1);
  const std::uint8_t* p = b.data();
  if (!s.PagingEnabled) return limit == 0 ? 0 : console::FindFirstOf(p, limit - 1, kStopsRun);
  // While paging, a 13 never joins a run (that only makes runs shorter).
  // Every byte before the first one that stops a paged run joins, but the
  // last of them only when that stopper is a lead character rather than a
  // line end, and only when the stopper lies inside the scanned bytes.
  std::size_t j = console::FindFirstOf(p, limit, kStopsPagedRun);
  if (j == 0) return 0;
  if (j == limit || p[j] == 13 || p[j] == 26) return j - 1;
  return j;
}

void DisplayLoop(ViewerState& s) {
  while (!AtEnd(s)) {
    // Fast path: a run of plain characters goes to the screen at once. Every
    // pass it replaces would have written one character, counted no line and
    // found no key (a key already waiting takes the ordinary path, so the
    // display still stops after the first character).
    if (std::size_t n = s.ByteByByte ? 0 : PlainRun(s);
        n > 1 && !(s.AbortEnabled && console::KeyPressed())) {
      std::span<const std::uint8_t> run = s.DisplayFile.Buffered().first(n);
      console::WriteRun(run);
      s.CurrentChar = run.back();
      s.DisplayFile.Skip(n);
      if (s.AbortEnabled && console::KeyPressed()) {
        s.Aborted = true;
        break;
      }
      continue;
    }
    // A colour code already in the buffer is applied in one step; every
    // other code, and a character, a byte at a time.
    if (s.ByteByByte || !TakeBufferedColourCode(s)) {
      s.CurrentChar = ReadChar(s);
      switch (s.CurrentChar) {
        case kBackquote:
        case kPipe:
          HandleColourCode(s, s.CurrentChar);
          break;
        case kTilde:
          HandleMacroCode(s, s.CurrentChar);
          break;
        default:
          console::Write(s.CurrentChar);
          break;
      }
    }
    // One line test per pass, after the whole code: characters inside a code
    // are never looked at here.
    if (s.PagingEnabled) {
      if (AtLineEnd(s)) ++s.LineCount;
      if (s.LineCount == kLinesPerPage) PagePause(s);
    }
    if (s.AbortEnabled && console::KeyPressed()) s.Aborted = true;
    if (s.Aborted) break;
  }
}

void ShowDisplayFile(ViewerState& s) {
  console::Check(s.DisplayFile.Open(s.DisplayFileName), "open", s.DisplayFileName);
  s.LineCount = 0;
  s.AbortEnabled = !s.RenderMode;
  s.PagingEnabled = !s.RenderMode;
  s.Aborted = false;
  DisplayLoop(s);
  if (s.Aborted) AbortDisplay();
  console::Check(s.DisplayFile.Close(), "close", s.DisplayFileName);
}

void RenderDisplayFile(ViewerState& s, std::string_view name) {
  ResetFormatting(s);
  s.DisplayFileName = std::string(name);
  s.RenderMode = true;
  ShowDisplayFile(s);
}

void Run(ViewerState& s) {
  // Every run starts on a cleared screen, before the configuration file is
  // looked for.
  console::ClearScreen();
  LocateConfigFile(s);
  InitMacroTable(s, s.ConfigFileName);
  if (console::ParamCount() == 0) {
    ShowBanner();
    console::WriteLine();
    ShowUsage();
    console::ReportUsage("no display file given (usage: msgshow FILENAME[.msg])");
    console::Exit(1);
  }
  ResolveDisplayFileName(s);
  if (!FileExists(s.DisplayFileName)) {
    ShowBanner();
    WriteColoured(console::kWhite, s.DisplayFileName);
    WriteLineColoured(console::kLightRed, " not found!");
    console::WriteLine();
    ShowUsage();
    console::ReportFailure(files::kFileNotFound, "open", s.DisplayFileName);
    console::Exit(2);
  }
  ShowDisplayFile(s);
}

}  // namespace viewer
