// The PC keyboard as data: each key's name (as the key script spells it),
// its codes plain and with Shift, Ctrl and Alt, the terminal sequences that
// stand for it, and the Alt codes of the letters and digits. The key decoder
// and the key script both read these tables; nothing else types a scan code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ascii.h"

namespace console {

enum class PcKey : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kEnter,
  kEsc,
  kBackspace,
  kTab,
  kCount,
};

// What the program reads for a key. An extended key is 0 then the code; the
// others are the code alone. The cursor block gives its plain code with
// Shift.
struct PcKeyCodes {
  PcKey key;  // the entry's own index, checked below
  std::string_view name;
  std::uint8_t plain, shift, ctrl, alt;
  bool extended;
};

// clang-format off
inline constexpr std::array<PcKeyCodes, static_cast<std::size_t>(PcKey::kCount)> kPcKeys = {{
    {PcKey::kUp,        "up",    72,  72, 141, 152, true},
    {PcKey::kDown,      "down",  80,  80, 145, 160, true},
    {PcKey::kLeft,      "left",  75,  75, 115, 155, true},
    {PcKey::kRight,     "right", 77,  77, 116, 157, true},
    {PcKey::kHome,      "home",  71,  71, 119, 151, true},
    {PcKey::kEnd,       "end",   79,  79, 117, 159, true},
    {PcKey::kPgUp,      "pgup",  73,  73, 132, 153, true},
    {PcKey::kPgDn,      "pgdn",  81,  81, 118, 161, true},
    {PcKey::kIns,       "ins",   82,  82, 146, 162, true},
    {PcKey::kDel,       "del",   83,  83, 147, 163, true},
    {PcKey::kF1,        "f1",    59,  84,  94, 104, true},
    {PcKey::kF2,        "f2",    60,  85,  95, 105, true},
    {PcKey::kF3,        "f3",    61,  86,  96, 106, true},
    {PcKey::kF4,        "f4",    62,  87,  97, 107, true},
    {PcKey::kF5,        "f5",    63,  88,  98, 108, true},
    {PcKey::kF6,        "f6",    64,  89,  99, 109, true},
    {PcKey::kF7,        "f7",    65,  90, 100, 110, true},
    {PcKey::kF8,        "f8",    66,  91, 101, 111, true},
    {PcKey::kF9,        "f9",    67,  92, 102, 112, true},
    {PcKey::kF10,       "f10",   68,  93, 103, 113, true},
    {PcKey::kF11,       "f11",  133, 135, 137, 139, true},  // the enhanced keyboard's codes
    {PcKey::kF12,       "f12",  134, 136, 138, 140, true},
    {PcKey::kEnter,     "enter", 13,  13,  10,  13, false},  // also the keypad's Enter
    // No terminal sequence brings a modifier to these three.
    {PcKey::kEsc,       "esc",   27,  27,  27,  27, false},
    {PcKey::kBackspace, "bs",     8,   8,   8,   8, false},
    {PcKey::kTab,       "tab",    9,   9,   9,   9, false},
}};
// clang-format on

constexpr bool KeysInEnumOrder() {
  for (std::size_t i = 0; i < kPcKeys.size(); ++i)
    if (static_cast<std::size_t>(kPcKeys[i].key) != i) return false;
  return true;
}
static_assert(KeysInEnumOrder(), "kPcKeys is indexed by PcKey: keep the rows in enum order");

constexpr const PcKeyCodes& CodesOf(PcKey key) { return kPcKeys[static_cast<std::size_t>(key)]; }

enum class Modifier : std::uint8_t { kPlain, kShift, kCtrl, kAlt };

// A key's bytes after ESC, unmodified. Modified forms (CSI 1;5A, CSI 5;3~,
// rxvt's CSI 5^ and CSI 5$) are reduced to these first.
struct KeySequence {
  std::string_view after_esc;
  PcKey key;
  Modifier modifier;
};

// clang-format off
inline constexpr std::array kKeySequences = {
    // Cursor keys: normal (CSI) and application (SS3) mode.
    KeySequence{"[A", PcKey::kUp, Modifier::kPlain},     KeySequence{"OA", PcKey::kUp, Modifier::kPlain},
    KeySequence{"[B", PcKey::kDown, Modifier::kPlain},   KeySequence{"OB", PcKey::kDown, Modifier::kPlain},
    KeySequence{"[C", PcKey::kRight, Modifier::kPlain},  KeySequence{"OC", PcKey::kRight, Modifier::kPlain},
    KeySequence{"[D", PcKey::kLeft, Modifier::kPlain},   KeySequence{"OD", PcKey::kLeft, Modifier::kPlain},
    // rxvt: Shift-cursor as CSI a..d, Ctrl-cursor as SS3 a..d.
    KeySequence{"[a", PcKey::kUp, Modifier::kShift},     KeySequence{"Oa", PcKey::kUp, Modifier::kCtrl},
    KeySequence{"[b", PcKey::kDown, Modifier::kShift},   KeySequence{"Ob", PcKey::kDown, Modifier::kCtrl},
    KeySequence{"[c", PcKey::kRight, Modifier::kShift},  KeySequence{"Oc", PcKey::kRight, Modifier::kCtrl},
    KeySequence{"[d", PcKey::kLeft, Modifier::kShift},   KeySequence{"Od", PcKey::kLeft, Modifier::kCtrl},
    // Home and End: xterm (CSI/SS3 H F), VT220 and tmux/screen (1~ 4~),
    // rxvt (7~ 8~).
    KeySequence{"[H", PcKey::kHome, Modifier::kPlain},   KeySequence{"OH", PcKey::kHome, Modifier::kPlain},
    KeySequence{"[1~", PcKey::kHome, Modifier::kPlain},  KeySequence{"[7~", PcKey::kHome, Modifier::kPlain},
    KeySequence{"[F", PcKey::kEnd, Modifier::kPlain},    KeySequence{"OF", PcKey::kEnd, Modifier::kPlain},
    KeySequence{"[4~", PcKey::kEnd, Modifier::kPlain},   KeySequence{"[8~", PcKey::kEnd, Modifier::kPlain},
    KeySequence{"[2~", PcKey::kIns, Modifier::kPlain},   KeySequence{"[3~", PcKey::kDel, Modifier::kPlain},
    KeySequence{"[5~", PcKey::kPgUp, Modifier::kPlain},  KeySequence{"[6~", PcKey::kPgDn, Modifier::kPlain},
    // F1-F4: xterm/VTE/tmux (SS3 P..S), modified xterm (CSI 1;m P..S),
    // rxvt and VT220 (11~..14~), the Linux console (CSI [ A..E for F1-F5).
    KeySequence{"OP", PcKey::kF1, Modifier::kPlain},     KeySequence{"[P", PcKey::kF1, Modifier::kPlain},
    KeySequence{"[11~", PcKey::kF1, Modifier::kPlain},   KeySequence{"[[A", PcKey::kF1, Modifier::kPlain},
    KeySequence{"OQ", PcKey::kF2, Modifier::kPlain},     KeySequence{"[Q", PcKey::kF2, Modifier::kPlain},
    KeySequence{"[12~", PcKey::kF2, Modifier::kPlain},   KeySequence{"[[B", PcKey::kF2, Modifier::kPlain},
    KeySequence{"OR", PcKey::kF3, Modifier::kPlain},     KeySequence{"[R", PcKey::kF3, Modifier::kPlain},
    KeySequence{"[13~", PcKey::kF3, Modifier::kPlain},   KeySequence{"[[C", PcKey::kF3, Modifier::kPlain},
    KeySequence{"OS", PcKey::kF4, Modifier::kPlain},     KeySequence{"[S", PcKey::kF4, Modifier::kPlain},
    KeySequence{"[14~", PcKey::kF4, Modifier::kPlain},   KeySequence{"[[D", PcKey::kF4, Modifier::kPlain},
    KeySequence{"[15~", PcKey::kF5, Modifier::kPlain},   KeySequence{"[[E", PcKey::kF5, Modifier::kPlain},
    KeySequence{"[17~", PcKey::kF6, Modifier::kPlain},   KeySequence{"[18~", PcKey::kF7, Modifier::kPlain},
    KeySequence{"[19~", PcKey::kF8, Modifier::kPlain},   KeySequence{"[20~", PcKey::kF9, Modifier::kPlain},
    KeySequence{"[21~", PcKey::kF10, Modifier::kPlain},  KeySequence{"[23~", PcKey::kF11, Modifier::kPlain},
    KeySequence{"[24~", PcKey::kF12, Modifier::kPlain},
    KeySequence{"OM", PcKey::kEnter, Modifier::kPlain},  // keypad Enter in application mode
};
// clang-format on

// The PC's codes for Alt with a letter (either case) or a digit: 0, then
// the key's scan code (Alt+X is 0, 45). The letters follow the keyboard's
// rows; the digits have codes of their own, from 120 for 1 to 129 for 0.
struct AltKey {
  char ch;
  std::uint8_t scan;
};

// clang-format off
inline constexpr std::array<AltKey, 36> kAltKeys = {{
    {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22}, {'I', 23}, {'O', 24}, {'P', 25},
    {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33}, {'G', 34}, {'H', 35}, {'J', 36}, {'K', 37}, {'L', 38},
    {'Z', 44}, {'X', 45}, {'C', 46}, {'V', 47}, {'B', 48}, {'N', 49}, {'M', 50},
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128},
    {'0', 129},
}};
// clang-format on

// The scan code Alt gives with `c`, or 0 when c is no letter or digit.
constexpr std::uint8_t AltScanCode(char c) {
  const char key = UpCase(c);
  for (const AltKey& k : kAltKeys)
    if (k.ch == key) return k.scan;
  return 0;
}
static_assert(AltScanCode('X') == 45 && AltScanCode('a') == 30 && AltScanCode('0') == 129 &&
              AltScanCode('-') == 0);

}  // namespace console
