// Sample display files for MSGSHOW and its configuration file: colours.msg
// uses every colour-code form, macros.msg macro codes and formatting
// modifiers, welcome.msg a screen of box, shade and block glyphs and then
// both, msgshow.cfg replaces a few sample values.
#include <string>

#include "samples/board.h"
#include "samples/welcome.h"

namespace {

// Indexed by a colour number from 0 to 15; both loops in ColoursText stay in that range.
constexpr const char* kHex = "0123456789ABCDEF";
// The position is the colour number, so the order matters: entry 9 is shown in colour 9.
const char* const kColourNames[] = {"black",     "blue",          "green",       "cyan",
                                    "red",       "magenta",       "brown",       "light grey",
                                    "dark grey", "light blue",    "light green", "light cyan",
                                    "light red", "light magenta", "yellow",      "white"};

// Good for 0 to 99 only: 7 gives "07" and 23 gives "23", while 100 would give a character that is
// no digit. The pipe codes need the leading zero.
std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Adds the CR LF itself; WriteBytes opens its file in binary mode, so the pair reaches the file
// unchanged.
void Line(std::string& out, const std::string& text) { out += text + "\r\n"; }

std::string ColoursText() {
  std::string f;
  Line(f, "`1F Colour codes                                                                  `07");
  Line(f, "");
  Line(f, "`0EBackquote`07 and two hex digits: background (blink from 8 up), then foreground.");
  for (int bg = 0; bg < 8; ++bg) {
    // Starts the row's label in foreground bg on black: for bg 1 the row becomes "`07 `011x:`07 ",
    // which is code 01, the text "1x:", then the normal colour again.
    std::string row = "`07 `0";
    row += kHex[bg];
    // The one-character string makes + join text; a bare char plus a literal would move the
    // literal's pointer instead.
    row += std::string(1, kHex[bg]) + "x:`07 ";
    for (int fg = 0; fg < 16; ++fg) {
      // For bg 1 and fg 12 this adds "`1C C ": the code, a blank, the foreground digit and a
      // blank, all in that colour.
      row += '`';
      row += kHex[bg];
      row += kHex[fg];
      row += ' ';
      row += kHex[fg];
      row += ' ';
    }
    Line(f, row + "`07");
  }
  Line(f, "`07 Blinking: `8C light red on black `F0 black on light grey `CE yellow on red `07");
  Line(f, "`0EPipe`07 and two decimal digits, 00 to 31; colour names on grey and on black:");
  std::string fg = " 00-15 foreground:";
  // The number is added twice, once in the code and once as the text it colours: 4 gives " |0404".
  for (int n = 0; n < 16; ++n) fg += " |" + TwoDigits(n) + TwoDigits(n);
  Line(f, fg + "|07");
  // Black is set once, before the loop, because a background code leaves the foreground alone. The
  // closing |16|07 puts both back.
  std::string bg = " 16-23 background:|00";
  for (int n = 16; n < 24; ++n) bg += "|" + TwoDigits(n) + " " + TwoDigits(n) + " ";
  Line(f, bg + "|16|07");
  std::string blink = " 24-31 blinking:  ";
  for (int n = 24; n < 32; ++n) blink += " |" + TwoDigits(n) + TwoDigits(n);
  Line(f, blink + "|07");
  Line(f, " Foreground after background keeps it: |17|14 yellow on blue |15 white on blue |16|07");
  std::string names = " ";
  for (int n = 0; n < 16; ++n) {
    // The darker eight stand on light grey (|23), the others on black (|16): 2 gives
    // "|02|23green|16 " and 9 gives "|09|16light blue|16 ".
    names += "|" + TwoDigits(n) + (n < 8 ? "|23" : "|16") + kColourNames[n] + "|16 ";
    // Splits the names into rows of 0-5, 6-10 and 11-15; the last row is written after the loop.
    if (n == 5 || n == 10) {
      Line(f, names + "|07");
      names = " ";
    }
  }
  Line(f, names + "|07");
  // The lone pipe stands inside the line: at the end it would take the line
  // end with it, that line would not count, and the first page of
  // welcome.msg would scroll its title off before the pause.
  Line(f, "`0ENot codes`07, shown as they stand: |32 |99 |3x `0c `g1 ``0A and a lone | pipe");
  return f;
}

void WriteColours(const std::string& dir) {
  samples::WriteBytes(dir, "colours.msg", ColoursText());
}

// Nothing is expanded here: the codes go out as plain text for the viewer to replace. WriteConfig
// supplies values for SA, SB, UR, UF and UH, so this text and that file are best changed together.
std::string MacrosText() {
  std::string f;
  Line(f, "`1F ~EL78~SA`07");
  Line(f, "");
  Line(f, "Welcome, `0E~UR`07 (alias ~UH) from ~UA.");
  Line(f, "You are on ~SA in ~SB.");
  Line(f, "Today is `0B~SD`07 and the time is `0B~ST`07; you have ~CU left of ~TE minutes.");
  Line(f, "Your terminal: ~UT, ~VW columns, ~VS rows; protocol ~VT; language ~VL.");
  Line(f, "");
  Line(f, "`0EFormatting modifiers`07 change the next value:");
  // The square brackets show where the padding blanks begin and end.
  Line(f, "  centred in 40:   [~EC40~SA]");
  Line(f, "  right in 10:     [~ER10~UF]  left in 10: [~EL10~UF]  indent 3: [~EE03~UF]");
  Line(f, "  upper case:      ~EU~UR");
  Line(f, "  lower case:      ~EW~UR");
  Line(f, "  mixed case:      ~EM~VM (from ~VM)");
  Line(f, "  no blanks:       ~EN~SB");
  Line(f, "  blanks to _:     ~EP _~SA");
  Line(f, "  upper, right 20: [~EU~ER20~QT]");
  Line(f, "  suppressed:      [~ES~UF] (the next value only) then [~UF]");
  Line(f, "");
  Line(f, "`0ENot codes`07, shown as they stand: ~ca ~XY ~E? ~EC00 ~ECab");
  Line(f, "Menu commands: ~SL");
  return f;
}

void WriteMacros(const std::string& dir) { samples::WriteBytes(dir, "macros.msg", MacrosText()); }

// The demo: the welcome screen, whose 24 lines end at the first pause, then
// both files one after the other, with the configured prompt between them.
void WriteWelcome(const std::string& dir) {
  samples::WriteBytes(dir, "welcome.msg",
                      samples::WelcomeScreen() + ColoursText() + "\r\n" + MacrosText());
}

void WriteConfig(const std::string& dir) {
  std::string f;
  Line(f, "; msgshow.cfg: sample values for the viewer, one key a line.");
  Line(f, "; Two letters, one separator, then the value exactly as it stands.");
  Line(f, "SA=The Lantern Room BBS");
  Line(f, "SB=Harbour Town, ME");
  Line(f, "UR=Robin Ashford");
  Line(f, "UF=Robin");
  Line(f, "UL=Ashford");
  Line(f, "UH=Nightjar");
  // The value starts with a colour code, so the prompt carries its own colour.
  Line(f, "SP=`0EPress a key for more...");
  samples::WriteBytes(dir, "msgshow.cfg", f);
}

}  // namespace

// Registrations in one source file run from top to bottom, so these four are written in this
// order. Their variable names come from the line number, so each needs a line of its own.
SAMPLE_WRITER("colours.msg", WriteColours);
SAMPLE_WRITER("macros.msg", WriteMacros);
SAMPLE_WRITER("welcome.msg", WriteWelcome);
SAMPLE_WRITER("msgshow.cfg", WriteConfig);
