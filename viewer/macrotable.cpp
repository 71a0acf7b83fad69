// The macro table's keys and built-in values, and its set-up at start-up.
#include "viewer/macrotable.h"

#include "console/console.h"
#include "viewer/macrocodes.h"
#include "viewer/viewer.h"

namespace viewer {

// One entry a line, in table order. Several entries share a built-in value
// (CA, CB and VI; UR and QF; SS and UH; ...) and are still separate entries.
const std::array<MacroDefault, kMacroCount> kMacroDefaults = {{
    {"CA", "14400"},
    {"CB", "14400"},
    {"CC", "General"},
    {"CD", "Hayes Compatible"},
    {"CG", "@"},
    {"CI", "3"},
    {"CJ", "2F8"},
    {"CL", "19200"},
    {"CM", "118"},
    {"CN", "1"},
    {"CO", "00:01:45"},
    {"CP", "2"},
    {"CQ", "Help with MSGSHOW!!!"},
    {"CR", "2"},
    {"CS", "CONNECT 14400"},
    {"CT", "01:58:15"},
    {"CU", "02:30"},
    {"CV", "15:32"},
    {"CW", "02:30"},
    {"CX", "15:32"},
    {"CY", "1"},
    {"CZ", "MAIN.MNU"},
    {"FB", "Upload Area"},
    {"FD", "10240k"},
    {"FF", "UPLOADS"},
    {"FI", "UPLOADS"},
    {"FL", "BLANK"},
    {"FM", "BLANK"},
    {"FN", "1"},
    {"FP", "DSZ ZModem"},
    {"FS", "11/01/95"},
    {"FT", "1"},
    {"FU", "1024k"},
    {"MA", "0:0/0"},
    {"MB", "Private Messages"},
    {"MF", "EMAIL"},
    {"MH", "30"},
    {"MI", "EMAIL"},
    {"ML", "1"},
    {"MM", "800"},
    {"MN", "0"},
    {"MO", "15"},
    {"MR", "15"},
    {"OA", "ZIP"},
    {"OB", "No"},
    {"OC", "No"},
    {"OD", "No"},
    {"OE", "No"},
    {"OF", "No"},
    {"OG", "No"},
    {"OH", "No"},
    {"OI", "No"},
    {"PF", "FILE1.ZIP"},
    {"PT", "C:\\BBS\\TEMP\\ARC\\FILE1.ZIP"},
    {"PL", "C:\\BBS\\DSZTEMP.LOG"},
    {"QA", "0:0/0"},
    {"QB", "Private Messages"},
    {"QD", "11/01/95"},
    {"QF", "Dana Merrit"},
    {"QS", "Hello."},
    {"QT", "Dana Doe"},
    {"RA", "360"},
    {"RB", "10"},
    {"RC", "20"},
    {"RD", "5"},
    {"RF", "5"},
    {"RK", "10240"},
    {"RP", "45"},
    {"RR", "20"},
    {"RT", "60"},
    {"RW", "45"},
    {"SA", "The Amber Keep"},
    {"SB", "Larkford, TX"},
    {"SE", "02:30"},
    {"SF", "555-010-2468"},
    {"SL", "A,B,C,D,E,F,I,L,M,N,O,P,S,T,U,/U,V,W,X,Y,Z,/G,G,*,PAGE,CHAT"},
    {"SN", "594"},
    {"SO", "594"},
    {"SP", "`0CPaused...."},  // the page pause's prompt: a colour code, then the text
    {"SS", "Quillhand"},
    {"SV", "3.0"},
    {"SX", "5"},
    {"TA", "15"},
    {"TB", "15"},
    {"TC", "3"},
    {"TD", "3"},
    {"TE", "200"},
    {"TF", "150"},
    {"TG", "200"},
    {"TH", "0"},
    {"TI", "0"},
    {"TJ", "1024"},
    {"TK", "1"},
    {"TL", "1024"},
    {"TM", "1"},
    {"TN", "150"},
    {"TO", "18"},
    {"TP", "11"},
    {"TQ", "3"},
    {"TR", "0"},
    {"TS", "-15"},
    {"TT", "150"},
    {"UA", "Larkfrd, TX"},  // not the spelling of SB: the two values differ
    {"UB", "27 N. Juniper"},
    {"UC", "48213"},
    {"UD", "555-010-1357"},
    {"UE", "555-010-2468"},
    {"UF", "Dana"},
    {"UG", "M"},
    {"UH", "Quillhand"},
    {"UI", "11/10/95"},
    {"UJ", "23:40"},
    {"UK", "11/01/95"},
    {"UL", "Merrit"},
    {"UM", "Open"},
    {"UN", "1"},
    {"UO", "03/14/71"},
    {"UP", "22"},
    {"UR", "Dana Merrit"},
    {"US", "255"},
    {"UT", "ANSI"},
    {"UU", "0000-0001"},
    {"UV", "TTY"},
    {"UW", "2"},
    {"UX", "365"},
    {"UY", "11/10/96"},
    {"UZ", "SysOp"},
    {"VC", "On"},
    {"VD", "MM/DD/YY"},
    {"VE", "On"},
    {"VF", "Off"},
    {"VG", "United States"},
    {"VH", "On"},
    {"VI", "14400"},
    {"VJ", "IBM 386"},
    {"VK", "Files"},
    {"VL", "English"},
    {"VM", "ENGLISH"},
    {"VP", "On"},
    {"VS", "24"},
    {"VT", "GSZ ZModem"},
    {"VW", "80"},
    {"VX", "Off"},
}};

namespace {

constexpr int kLetters = 26;

// Entry index by key, built once from the data table: -1 for a pair that is
// no key.
struct KeyIndex {
  // One slot for each pair of capital letters, 26 * 26 = 676, so a lookup is one array read
  // instead of a search through the keys.
  std::array<std::int16_t, kLetters * kLetters> slots{};
  KeyIndex() {
    // The slots start as zeros, and 0 is a real index (CA), so without this fill every unknown
    // pair would select the first entry.
    slots.fill(-1);
    for (std::size_t i = 0; i < kMacroDefaults.size(); ++i) {
      int a = kMacroDefaults[i].key[0] - 'A';
      int b = kMacroDefaults[i].key[1] - 'A';
      // Row by first letter, column by second: CB gives 2 * 26 + 1 = 53, and slot 53 holds 1, its
      // place in the table. Keys must be two capitals or the slot falls outside the array, and a
      // key listed twice would keep only its later entry.
      slots[static_cast<std::size_t>(a * kLetters + b)] = static_cast<std::int16_t>(i);
    }
  }
};

const KeyIndex& Index() {
  // Built at the first lookup and kept until the program ends; later calls only return the
  // reference.
  static const KeyIndex index;
  return index;
}

}  // namespace

int MacroIndex(std::uint8_t c1, std::uint8_t c2) {
  // Must come before the slot is computed: it keeps both differences within 0-25, so characters
  // straight from a display or configuration file can't reach outside the array.
  if (c1 < 'A' || c1 > 'Z' || c2 < 'A' || c2 > 'Z') return -1;
  return Index().slots[static_cast<std::size_t>((c1 - 'A') * kLetters + (c2 - 'A'))];
}

const Text& MacroValue(const ViewerState& s, std::string_view key) {
  // The key needs at least two characters and must exist in the table: MacroIndex's -1 would
  // become a huge index in the cast below, and nothing here catches it.
  int i = MacroIndex(static_cast<std::uint8_t>(key[0]), static_cast<std::uint8_t>(key[1]));
  return s.MacroTable[static_cast<std::size_t>(i)];
}

const std::array<Text, kMacroCount>& BuiltInValues() {
  // The lambda fills the array once, during the static's initialisation, so the result can be
  // const and shared by every later call.
  static const std::array<Text, kMacroCount> table = [] {
    std::array<Text, kMacroCount> t;
    for (std::size_t i = 0; i < kMacroCount; ++i) t[i] = Text(kMacroDefaults[i].value);
    return t;
  }();
  return table;
}

void InitMacroTable(ViewerState& s, const std::string& config_file) {
  // A copy, so entries replaced from the configuration file change only this state and the shared
  // built-in values stay as they are. It must come before ReadConfigFile, which overwrites just
  // the entries the file names; the other way round would undo them.
  s.MacroTable = BuiltInValues();
  // ReadConfigFile takes the name from the state, not from a parameter, so it is stored first. The
  // one-argument overload passes this very string, which makes this a harmless self-assignment.
  s.ConfigFileName = config_file;
  // The name is empty when LocateConfigFile found none of its variables. ReadConfigFile opens the
  // file through console::Check, so a missing file is passed over here and the built-in values
  // stand.
  if (!s.ConfigFileName.empty() && FileExists(s.ConfigFileName)) ReadConfigFile(s);
  ResetFormatting(s);
}

void InitMacroTable(ViewerState& s) {
  console::ClearScreen();
  // Has to run before the call below, which reads the name it leaves in ConfigFileName.
  LocateConfigFile(s);
  InitMacroTable(s, s.ConfigFileName);
}

}  // namespace viewer
