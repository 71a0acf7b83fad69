// The key decoder: turns the bytes a terminal sends for key presses into PC
// key codes (an extended key is 0 then its scan code). It is pure: bytes and
// the time they were read go in, key codes come out; the terminal backend
// owns the file descriptor and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyqueue.h"

namespace console {

struct CursorReport {
  int row = 0, column = 0;
};

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr std::int64_t kEscTimeoutMs = 50;

  // Decodes `bytes`, read at `now_ms` (any monotonic milliseconds), appending
  // key codes to `out`. A sequence may be split across calls.
  void Feed(std::string_view bytes, std::int64_t now_ms, KeyQueue& out);

  // Called when a look at the terminal found no new bytes: a lone Esc that
  // has waited kEscTimeoutMs becomes 27; a cut-off sequence is dropped.
  void Idle(std::int64_t now_ms, KeyQueue& out);

  // Milliseconds until Idle would complete what is pending; -1 when nothing is.
  std::int64_t MsUntilTimeout(std::int64_t now_ms) const;

  // A cursor-position report (ESC [ row ; column R) has been asked for: the
  // next one is taken as the report, not as a key.
  void ExpectCursorReport() { expect_report_ = true; }
  std::optional<CursorReport> TakeCursorReport();

 private:
  enum class State { kGround, kEsc, kCsi, kLinuxFunction, kSs3, kSkip, kUtf8 };

  void Byte(std::uint8_t b, std::int64_t now_ms, KeyQueue& out);
  void Ground(std::uint8_t b, std::int64_t now_ms, KeyQueue& out);
  void Finish(KeyQueue& out);  // a complete sequence is in seq_
  void Reset();

  State state_ = State::kGround;
  std::string seq_;  // the bytes after ESC, or the UTF-8 bytes so far
  std::size_t utf8_needed_ = 0;
  std::int64_t started_ms_ = 0;
  bool expect_report_ = false;
  std::optional<CursorReport> report_;
};

}  // namespace console
