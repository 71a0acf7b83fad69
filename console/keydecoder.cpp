// Key decoding: the sequence table of the terminals in common use and the
// state machine that matches input against it.
#include "console/keydecoder.h"

#include <array>
#include <charconv>
#include <vector>

#include "console/cp437.h"

namespace console {
namespace {

enum class Key : std::uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kKeypadEnter,
};

// PC codes of each key: plain, with Shift, with Ctrl, with Alt. The cursor
// block gives its plain code with Shift. A code of 0 in `plain` is unused.
struct PcCodes {
  std::uint8_t plain, shift, ctrl, alt;
  bool extended;  // sent as 0 then the code
};

constexpr std::array<PcCodes, 23> kPcCodes = {{
    {72, 72, 141, 152, true},   // Up
    {80, 80, 145, 160, true},   // Down
    {75, 75, 115, 155, true},   // Left
    {77, 77, 116, 157, true},   // Right
    {71, 71, 119, 151, true},   // Home
    {79, 79, 117, 159, true},   // End
    {73, 73, 132, 153, true},   // PgUp
    {81, 81, 118, 161, true},   // PgDn
    {82, 82, 146, 162, true},   // Insert
    {83, 83, 147, 163, true},   // Delete
    {59, 84, 94, 104, true},    // F1
    {60, 85, 95, 105, true},    // F2
    {61, 86, 96, 106, true},    // F3
    {62, 87, 97, 107, true},    // F4
    {63, 88, 98, 108, true},    // F5
    {64, 89, 99, 109, true},    // F6
    {65, 90, 100, 110, true},   // F7
    {66, 91, 101, 111, true},   // F8
    {67, 92, 102, 112, true},   // F9
    {68, 93, 103, 113, true},   // F10
    {133, 135, 137, 139, true}, // F11
    {134, 136, 138, 140, true}, // F12
    {13, 13, 10, 13, false},    // keypad Enter in application mode
}};

enum Modifier : std::uint8_t { kPlain, kShift, kCtrl, kAlt };

// The bytes after ESC for each key, unmodified. Modified forms (CSI 1;5A,
// CSI 5;3~, rxvt's CSI 5^ and CSI 5$) are reduced to these first.
struct Sequence {
  std::string_view after_esc;
  Key key;
  Modifier modifier;
};

constexpr std::array kSequences = {
    // Cursor keys: normal (CSI) and application (SS3) mode.
    Sequence{"[A", Key::kUp, kPlain},     Sequence{"OA", Key::kUp, kPlain},
    Sequence{"[B", Key::kDown, kPlain},   Sequence{"OB", Key::kDown, kPlain},
    Sequence{"[C", Key::kRight, kPlain},  Sequence{"OC", Key::kRight, kPlain},
    Sequence{"[D", Key::kLeft, kPlain},   Sequence{"OD", Key::kLeft, kPlain},
    // rxvt: Shift-cursor as CSI a..d, Ctrl-cursor as SS3 a..d.
    Sequence{"[a", Key::kUp, kShift},     Sequence{"Oa", Key::kUp, kCtrl},
    Sequence{"[b", Key::kDown, kShift},   Sequence{"Ob", Key::kDown, kCtrl},
    Sequence{"[c", Key::kRight, kShift},  Sequence{"Oc", Key::kRight, kCtrl},
    Sequence{"[d", Key::kLeft, kShift},   Sequence{"Od", Key::kLeft, kCtrl},
    // Home and End: xterm (CSI/SS3 H F), VT220 and tmux/screen (1~ 4~),
    // rxvt (7~ 8~).
    Sequence{"[H", Key::kHome, kPlain},   Sequence{"OH", Key::kHome, kPlain},
    Sequence{"[1~", Key::kHome, kPlain},  Sequence{"[7~", Key::kHome, kPlain},
    Sequence{"[F", Key::kEnd, kPlain},    Sequence{"OF", Key::kEnd, kPlain},
    Sequence{"[4~", Key::kEnd, kPlain},   Sequence{"[8~", Key::kEnd, kPlain},
    Sequence{"[2~", Key::kIns, kPlain},   Sequence{"[3~", Key::kDel, kPlain},
    Sequence{"[5~", Key::kPgUp, kPlain},  Sequence{"[6~", Key::kPgDn, kPlain},
    // F1-F4: xterm/VTE/tmux (SS3 P..S), modified xterm (CSI 1;m P..S),
    // rxvt and VT220 (11~..14~), the Linux console (CSI [ A..E for F1-F5).
    Sequence{"OP", Key::kF1, kPlain},     Sequence{"[P", Key::kF1, kPlain},
    Sequence{"[11~", Key::kF1, kPlain},   Sequence{"[[A", Key::kF1, kPlain},
    Sequence{"OQ", Key::kF2, kPlain},     Sequence{"[Q", Key::kF2, kPlain},
    Sequence{"[12~", Key::kF2, kPlain},   Sequence{"[[B", Key::kF2, kPlain},
    Sequence{"OR", Key::kF3, kPlain},     Sequence{"[R", Key::kF3, kPlain},
    Sequence{"[13~", Key::kF3, kPlain},   Sequence{"[[C", Key::kF3, kPlain},
    Sequence{"OS", Key::kF4, kPlain},     Sequence{"[S", Key::kF4, kPlain},
    Sequence{"[14~", Key::kF4, kPlain},   Sequence{"[[D", Key::kF4, kPlain},
    Sequence{"[15~", Key::kF5, kPlain},   Sequence{"[[E", Key::kF5, kPlain},
    Sequence{"[17~", Key::kF6, kPlain},   Sequence{"[18~", Key::kF7, kPlain},
    Sequence{"[19~", Key::kF8, kPlain},   Sequence{"[20~", Key::kF9, kPlain},
    Sequence{"[21~", Key::kF10, kPlain},  Sequence{"[23~", Key::kF11, kPlain},
    Sequence{"[24~", Key::kF12, kPlain},
    Sequence{"OM", Key::kKeypadEnter, kPlain},
};

const Sequence* Lookup(std::string_view after_esc) {
  for (const Sequence& s : kSequences)
    if (s.after_esc == after_esc) return &s;
  return nullptr;
}

// xterm's modifier parameter is 1 + a bit mask: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta. Alt (or Meta) wins over Ctrl, Ctrl over Shift, as on a PC.
Modifier FromXtermParameter(int p) {
  if (p < 1 || p > 16) return kPlain;
  int mask = p - 1;
  if (mask & (2 | 8)) return kAlt;
  if (mask & 4) return kCtrl;
  if (mask & 1) return kShift;
  return kPlain;
}

void Emit(const Sequence& s, Modifier m, KeyQueue& out) {
  const PcCodes& c = kPcCodes[static_cast<std::size_t>(s.key)];
  Modifier mod = s.modifier != kPlain ? s.modifier : m;
  std::uint8_t code = mod == kShift ? c.shift : mod == kCtrl ? c.ctrl : mod == kAlt ? c.alt : c.plain;
  if (c.extended) out.push_back(0);
  out.push_back(code);
}

// Splits "12;5" into numbers; false when it holds anything else.
bool ParseParams(std::string_view text, std::vector<int>& params) {
  params.clear();
  if (text.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(';', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    int v = 1;  // an empty parameter is the default, 1
    if (!piece.empty()) {
      auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
      if (ec != std::errc() || ptr != piece.data() + piece.size()) return false;
    }
    params.push_back(v);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

constexpr std::size_t kMaxSequence = 16;

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::kGround;
  seq_.clear();
  utf8_needed_ = 0;
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms, KeyQueue& out) {
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), now_ms, out);
}

void KeyDecoder::Idle(std::int64_t now_ms, KeyQueue& out) {
  if (state_ == State::kGround || now_ms - started_ms_ < kEscTimeoutMs) return;
  if (state_ == State::kEsc) {
    out.push_back(27);
  } else if ((state_ == State::kCsi || state_ == State::kSs3) && seq_.size() == 1) {
    // Esc and then [ or O, typed by hand.
    out.push_back(27);
    out.push_back(static_cast<std::uint8_t>(seq_[0]));
  }
  Reset();
}

std::int64_t KeyDecoder::MsUntilTimeout(std::int64_t now_ms) const {
  if (state_ == State::kGround) return -1;
  std::int64_t left = started_ms_ + kEscTimeoutMs - now_ms;
  return left < 0 ? 0 : left;
}

std::optional<CursorReport> KeyDecoder::TakeCursorReport() {
  auto r = report_;
  report_.reset();
  return r;
}

void KeyDecoder::Ground(std::uint8_t b, std::int64_t now_ms, KeyQueue& out) {
  if (b == 0x1B) {
    state_ = State::kEsc;
    seq_.clear();
    started_ms_ = now_ms;
  } else if (b == 0x7F || b == 0x08) {
    out.push_back(8);  // Backspace, whichever byte the terminal sends
  } else if (b == 0x00) {
    out.push_back(0);  // Ctrl-@ (Ctrl-Space): the PC gives 0 then 3
    out.push_back(3);
  } else if (b < 0x80) {
    out.push_back(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::kUtf8;
    seq_.assign(1, static_cast<char>(b));
    utf8_needed_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    started_ms_ = now_ms;
  }
  // Any other byte is a stray UTF-8 continuation or invalid: dropped.
}

void KeyDecoder::Byte(std::uint8_t b, std::int64_t now_ms, KeyQueue& out) {
  switch (state_) {
    case State::kGround:
      Ground(b, now_ms, out);
      return;
    case State::kEsc:
      if (b == '[') {
        state_ = State::kCsi;
        seq_ = "[";
      } else if (b == 'O') {
        state_ = State::kSs3;
        seq_ = "O";
      } else {
        // Esc followed by anything else is Esc, then that key.
        out.push_back(27);
        Reset();
        Ground(b, now_ms, out);
      }
      return;
    case State::kCsi:
      if (seq_ == "[" && b == '[') {
        state_ = State::kLinuxFunction;
        seq_ += '[';
        return;
      }
      if ((b >= 0x30 && b <= 0x3F) || (b >= 0x20 && b <= 0x2F && b != '$')) {
        seq_ += static_cast<char>(b);
        if (seq_.size() > kMaxSequence) state_ = State::kSkip;
        return;
      }
      if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
        seq_ += static_cast<char>(b);
        Finish(out);
        return;
      }
      break;  // a control byte or 8-bit byte breaks the sequence
    case State::kLinuxFunction:
      if (b >= 0x40 && b <= 0x7E) {
        seq_ += static_cast<char>(b);
        Finish(out);
        return;
      }
      break;
    case State::kSs3:
      if ((b >= '0' && b <= '9') || b == ';') {
        seq_ += static_cast<char>(b);
        if (seq_.size() > kMaxSequence) state_ = State::kSkip;
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        seq_ += static_cast<char>(b);
        Finish(out);
        return;
      }
      break;
    case State::kSkip:
      // An overlong sequence: swallowed up to its final byte.
      if (b >= 0x40 && b <= 0x7E) {
        Reset();
        return;
      }
      if (b >= 0x20 && b <= 0x3F) return;
      break;
    case State::kUtf8:
      if ((b & 0xC0) == 0x80) {
        seq_ += static_cast<char>(b);
        if (--utf8_needed_ == 0) {
          std::string glyph = Utf8ToCp437(seq_);
          // A character without a PC byte comes back as '?': dropped.
          if (glyph.size() == 1 && glyph[0] != '?') out.push_back(static_cast<std::uint8_t>(glyph[0]));
          Reset();
        }
        return;
      }
      break;
  }
  // The byte broke a sequence: what came before is dropped and the byte
  // starts afresh.
  Reset();
  Ground(b, now_ms, out);
}

void KeyDecoder::Finish(KeyQueue& out) {
  std::string seq = std::move(seq_);
  Reset();
  std::vector<int> params;
  char final_byte = seq.back();
  char intro = seq[0];  // '[' or 'O'
  if (expect_report_ && intro == '[' && final_byte == 'R' && seq.size() > 2 &&
      ParseParams(std::string_view(seq).substr(1, seq.size() - 2), params) && params.size() == 2) {
    expect_report_ = false;
    report_ = CursorReport{params[0], params[1]};
    return;
  }
  if (const Sequence* s = Lookup(seq)) {
    Emit(*s, kPlain, out);
    return;
  }
  if (seq.size() < 3 || seq[1] == '[') return;  // unknown: dropped
  std::string_view body = std::string_view(seq).substr(1, seq.size() - 2);
  if (!ParseParams(body, params) || params.empty()) return;
  Modifier mod = kPlain;
  std::string base;
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    // CSI n ; m ~ (xterm) or CSI n ^ / $ / @ (rxvt: Ctrl, Shift, Ctrl-Shift).
    if (final_byte == '~') {
      if (params.size() > 2) return;
      if (params.size() == 2) mod = FromXtermParameter(params[1]);
    } else {
      if (params.size() != 1) return;
      mod = final_byte == '$' ? kShift : kCtrl;
    }
    base = std::string(1, intro) + std::to_string(params[0]) + "~";
  } else {
    // CSI 1 ; m X (xterm) or SS3 m X (older xterm).
    if (params.size() == 2 && params[0] == 1) {
      mod = FromXtermParameter(params[1]);
    } else if (params.size() == 1) {
      mod = FromXtermParameter(params[0]);
    } else {
      return;
    }
    base = std::string(1, intro) + final_byte;
  }
  if (const Sequence* s = Lookup(base); s && s->modifier == kPlain) Emit(*s, mod, out);
}

}  // namespace console
