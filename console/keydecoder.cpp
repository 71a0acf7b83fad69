// Key decoding: the state machine that matches terminal input against the
// key table's sequences.
#include "console/keydecoder.h"

#include <charconv>
#include <vector>

#include "console/cp437.h"
#include "console/keytable.h"

namespace console {
namespace {

const KeySequence* Lookup(std::string_view after_esc) {
  for (const KeySequence& s : kKeySequences)
    if (s.after_esc == after_esc) return &s;
  return nullptr;
}

// xterm's modifier parameter is 1 + a bit mask: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta. Alt (or Meta) wins over Ctrl, Ctrl over Shift, as on a PC.
Modifier FromXtermParameter(int p) {
  if (p < 1 || p > 16) return Modifier::kPlain;
  int mask = p - 1;
  if (mask & (2 | 8)) return Modifier::kAlt;
  if (mask & 4) return Modifier::kCtrl;
  if (mask & 1) return Modifier::kShift;
  return Modifier::kPlain;
}

void Emit(const KeySequence& s, Modifier m, KeyQueue& out) {
  const PcKeyCodes& c = CodesOf(s.key);
  Modifier mod = s.modifier != Modifier::kPlain ? s.modifier : m;
  std::uint8_t code = mod == Modifier::kShift  ? c.shift
                      : mod == Modifier::kCtrl ? c.ctrl
                      : mod == Modifier::kAlt  ? c.alt
                                               : c.plain;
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
    std::string_view piece =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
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
  } else if (state_ == State::kSs3 && seq_.size() == 1) {
    // Esc and O with nothing after them: Alt+O, not the start of a sequence.
    out.push_back(0);
    out.push_back(AltScanCode('O'));
  } else if (state_ == State::kCsi && seq_.size() == 1) {
    // Esc and then [, typed by hand.
    out.push_back(27);
    out.push_back('[');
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
  } else if (b == 0x1A) {
    // Ctrl-Z suspends the program (the terminal's suspend key); where the
    // terminal is set to pass it on instead, it is no key either.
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
  // A key typed after an Esc (or Esc and [ or O) has waited out the timeout
  // is a key of its own: what waited is complete, as if the terminal had
  // been found quiet in between.
  bool waiting_alone = state_ == State::kEsc ||
                       ((state_ == State::kCsi || state_ == State::kSs3) && seq_.size() == 1);
  if (waiting_alone && now_ms - started_ms_ >= kEscTimeoutMs) Idle(now_ms, out);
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
      } else if (std::uint8_t scan = AltScanCode(static_cast<char>(b)); scan != 0) {
        // A terminal sends Alt with a key as Esc and the key together.
        out.push_back(0);
        out.push_back(scan);
        Reset();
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
          if (glyph.size() == 1 && glyph[0] != '?')
            out.push_back(static_cast<std::uint8_t>(glyph[0]));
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
  if (const KeySequence* s = Lookup(seq)) {
    Emit(*s, Modifier::kPlain, out);
    return;
  }
  if (seq.size() < 3 || seq[1] == '[') return;  // unknown: dropped
  std::string_view body = std::string_view(seq).substr(1, seq.size() - 2);
  if (!ParseParams(body, params) || params.empty()) return;
  Modifier mod = Modifier::kPlain;
  std::string base;
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    // CSI n ; m ~ (xterm) or CSI n ^ / $ / @ (rxvt: Ctrl, Shift, Ctrl-Shift).
    if (final_byte == '~') {
      if (params.size() > 2) return;
      if (params.size() == 2) mod = FromXtermParameter(params[1]);
    } else {
      if (params.size() != 1) return;
      mod = final_byte == '$' ? Modifier::kShift : Modifier::kCtrl;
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
  if (const KeySequence* s = Lookup(base); s && s->modifier == Modifier::kPlain) Emit(*s, mod, out);
}

}  // namespace console
