// The key decoder: terminal byte sequences in, PC key codes out, with a fake
// clock for the lone-Esc timeout.
#include "console/keydecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::KeyDecoder;
using console::KeyQueue;

std::vector<int> Codes(const KeyQueue& q) { return {q.begin(), q.end()}; }

// Everything arrives at once; then the terminal stays quiet long enough for
// any lone Esc to complete.
std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder d;
  KeyQueue out;
  d.Feed(bytes, 0, out);
  d.Idle(1000, out);
  return Codes(out);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

TEST(KeyDecoder, SequencesOfCommonTerminals) {
  const std::vector<Case> cases = {
      // Cursor keys: CSI (normal mode), SS3 (application mode).
      {"up csi", "\x1b[A", {0, 72}},
      {"up ss3", "\x1bOA", {0, 72}},
      {"down csi", "\x1b[B", {0, 80}},
      {"down ss3", "\x1bOB", {0, 80}},
      {"right csi", "\x1b[C", {0, 77}},
      {"right ss3", "\x1bOC", {0, 77}},
      {"left csi", "\x1b[D", {0, 75}},
      {"left ss3", "\x1bOD", {0, 75}},
      // Home and End: xterm, VT220/tmux/screen, rxvt.
      {"home csi", "\x1b[H", {0, 71}},
      {"home ss3", "\x1bOH", {0, 71}},
      {"home 1~", "\x1b[1~", {0, 71}},
      {"home rxvt", "\x1b[7~", {0, 71}},
      {"end csi", "\x1b[F", {0, 79}},
      {"end ss3", "\x1bOF", {0, 79}},
      {"end 4~", "\x1b[4~", {0, 79}},
      {"end rxvt", "\x1b[8~", {0, 79}},
      {"insert", "\x1b[2~", {0, 82}},
      {"delete", "\x1b[3~", {0, 83}},
      {"pgup", "\x1b[5~", {0, 73}},
      {"pgdn", "\x1b[6~", {0, 81}},
      // Function keys: xterm SS3, VT220/rxvt ~ forms, Linux console.
      {"f1 ss3", "\x1bOP", {0, 59}},
      {"f1 11~", "\x1b[11~", {0, 59}},
      {"f1 linux", "\x1b[[A", {0, 59}},
      {"f2 ss3", "\x1bOQ", {0, 60}},
      {"f2 12~", "\x1b[12~", {0, 60}},
      {"f2 linux", "\x1b[[B", {0, 60}},
      {"f3 ss3", "\x1bOR", {0, 61}},
      {"f3 13~", "\x1b[13~", {0, 61}},
      {"f3 linux", "\x1b[[C", {0, 61}},
      {"f4 ss3", "\x1bOS", {0, 62}},
      {"f4 14~", "\x1b[14~", {0, 62}},
      {"f4 linux", "\x1b[[D", {0, 62}},
      {"f5", "\x1b[15~", {0, 63}},
      {"f5 linux", "\x1b[[E", {0, 63}},
      {"f6", "\x1b[17~", {0, 64}},
      {"f7", "\x1b[18~", {0, 65}},
      {"f8", "\x1b[19~", {0, 66}},
      {"f9", "\x1b[20~", {0, 67}},
      {"f10", "\x1b[21~", {0, 68}},
      {"f11", "\x1b[23~", {0, 133}},
      {"f12", "\x1b[24~", {0, 134}},
      // Modified keys: xterm parameters, rxvt suffixes.
      {"ctrl-up xterm", "\x1b[1;5A", {0, 141}},
      {"alt-left xterm", "\x1b[1;3D", {0, 155}},
      {"shift-up xterm", "\x1b[1;2A", {0, 72}},
      {"ctrl-pgup xterm", "\x1b[5;5~", {0, 132}},
      {"shift-f1 xterm", "\x1b[1;2P", {0, 84}},
      {"ctrl-f5 xterm", "\x1b[15;5~", {0, 98}},
      {"alt-f12 xterm", "\x1b[24;3~", {0, 140}},
      {"ctrl-up rxvt", "\x1bOa", {0, 141}},
      {"shift-up rxvt", "\x1b[a", {0, 72}},
      {"ctrl-f1 rxvt", "\x1b[11^", {0, 94}},
      {"shift-del rxvt", "\x1b[3$", {0, 83}},
      {"ctrl-home rxvt", "\x1b[7^", {0, 119}},
      // Plain keys.
      {"enter", "\r", {13}},
      {"keypad enter", "\x1bOM", {13}},
      {"backspace del", "\x7f", {8}},
      {"backspace bs", "\b", {8}},
      {"tab", "\t", {9}},
      {"ctrl-s ctrl-q", "\x13\x11", {19, 17}},
      {"ctrl-a ctrl-v", "\x01\x16", {1, 22}},
      {"ctrl-z is the suspend key, never key 26",
       "a\x1a"
       "b",
       {97, 98}},
      {"ctrl-space", std::string(1, '\0'), {0, 3}},
      {"letters", "aZ9", {97, 90, 57}},
      // A lone Esc, Esc before a key, Esc Esc.
      {"lone esc", "\x1b", {27}},
      {"esc then non-letter", "\x1b-", {27, '-'}},
      {"esc esc", "\x1b\x1b", {27, 27}},
      {"esc before up", "\x1b\x1b[A", {27, 0, 72}},
      {"esc [ by hand", "\x1b[", {27, '['}},
      // Alt with a letter or digit: Esc and the key together.
      {"alt-x", "\x1bx", {0, 45}},
      {"alt-shift-a",
       "\x1b"
       "A",
       {0, 30}},
      {"alt-1",
       "\x1b"
       "1",
       {0, 120}},
      {"alt-0",
       "\x1b"
       "0",
       {0, 129}},
      {"alt-o alone", "\x1bO", {0, 24}},
      {"alt-m then up", "\x1bm\x1b[A", {0, 50, 0, 72}},
      // UTF-8 typed characters: their PC byte, or nothing.
      {"e acute", "\xc3\xa9", {0x82}},
      {"box", "\xe2\x95\x94", {0xC9}},
      {"smiley", "\xe2\x98\xba", {0x01}},
      {"euro dropped", "\xe2\x82\xac", {}},
      {"emoji dropped", "\xf0\x9f\x98\x80x", {120}},
      {"stray continuation", "\x80y", {121}},
      // Unknown or broken sequences are dropped, never typed.
      {"unknown ~", "\x1b[99~a", {97}},
      {"unknown final", "\x1b[1;5Za", {97}},
      {"unknown linux", "\x1b[[Za", {97}},
      {"too many params", "\x1b[1;2;3~a", {97}},
      {"overlong", "\x1b[" + std::string(40, '1') + "~b", {98}},
      {"broken by control", "\x1b[1\x01", {1}},
      {"cursor report not asked", "\x1b[12;40Rq", {113}},
      {"cut utf-8", "\xc3z", {122}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.name;
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  KeyQueue out;
  d.Feed("\x1b", 100, out);
  EXPECT_EQ(d.MsUntilTimeout(100), KeyDecoder::kEscTimeoutMs);
  d.Idle(120, out);
  EXPECT_TRUE(out.empty()) << "still waiting for the rest of a sequence";
  EXPECT_EQ(d.MsUntilTimeout(120), KeyDecoder::kEscTimeoutMs - 20);
  d.Idle(100 + KeyDecoder::kEscTimeoutMs, out);
  EXPECT_EQ(Codes(out), std::vector<int>{27});
  EXPECT_EQ(d.MsUntilTimeout(200), -1);
}

// Esc and a key are Alt and the key only when they arrive within the Esc
// timeout; later, they are two keys, whether or not the terminal was found
// quiet in between.
TEST(KeyDecoder, EscAndAKeyAreAltOnlyWithinTheTimeout) {
  constexpr std::int64_t kLate = KeyDecoder::kEscTimeoutMs + 10;
  struct Step {
    std::string bytes;  // empty: the terminal was found quiet
    std::int64_t at_ms;
  };
  struct TimedCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> codes;
  };
  const std::vector<TimedCase> cases = {
      {"esc, x soon after", {{"\x1b", 0}, {"x", 10}}, {0, 45}},
      {"esc, x late", {{"\x1b", 0}, {"x", kLate}}, {27, 'x'}},
      {"esc, quiet, x", {{"\x1b", 0}, {"", kLate}, {"x", kLate + 5}}, {27, 'x'}},
      {"esc, quiet too soon, x", {{"\x1b", 0}, {"", 10}, {"x", 20}}, {0, 45}},
      {"esc, 7 late", {{"\x1b", 0}, {"7", kLate}}, {27, '7'}},
      {"esc O, P soon after", {{"\x1bO", 0}, {"P", 10}}, {0, 59}},
      {"esc O, P late", {{"\x1bO", 0}, {"P", kLate}}, {0, 24, 'P'}},
      {"esc [, A late", {{"\x1b[", 0}, {"A", kLate}}, {27, '[', 'A'}},
      {"esc, [ late", {{"\x1b", 0}, {"[A", kLate}}, {27, '[', 'A'}},
      {"esc, esc late", {{"\x1b", 0}, {"\x1b", kLate}}, {27, 27}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder d;
    KeyQueue out;
    for (const Step& s : c.steps) {
      if (s.bytes.empty()) {
        d.Idle(s.at_ms, out);
      } else {
        d.Feed(s.bytes, s.at_ms, out);
      }
    }
    d.Idle(c.steps.back().at_ms + 1000, out);
    EXPECT_EQ(Codes(out), c.codes) << c.name;
  }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStaysOneKey) {
  KeyDecoder d;
  KeyQueue out;
  d.Feed("\x1b", 0, out);
  d.Idle(10, out);
  d.Feed("[1", 20, out);
  d.Feed("8~", 30, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{0, 65}));
}

TEST(KeyDecoder, CutOffSequenceIsDroppedAfterTheTimeout) {
  KeyDecoder d;
  KeyQueue out;
  d.Feed("\x1b[1", 0, out);
  d.Idle(KeyDecoder::kEscTimeoutMs, out);
  d.Feed("~", 200, out);  // a stray byte on its own is a typed key
  EXPECT_EQ(Codes(out), std::vector<int>{'~'});
}

TEST(KeyDecoder, CursorReportIsTakenAndKeysAroundItStayInOrder) {
  KeyDecoder d;
  KeyQueue out;
  d.ExpectCursorReport();
  d.Feed("ab\x1b[O", 0, out);  // not a report: dropped as unknown
  d.Feed("\x1b[", 1, out);
  d.Feed("17;3Rc", 2, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{'a', 'b', 'c'}));
  auto report = d.TakeCursorReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->row, 17);
  EXPECT_EQ(report->column, 3);
  EXPECT_FALSE(d.TakeCursorReport().has_value());
  // Only one report is expected: the same bytes later are Ctrl-F3 shapes or
  // nothing, never a report.
  out.clear();
  d.Feed("\x1b[1;5R", 3, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{0, 96}));
  EXPECT_FALSE(d.TakeCursorReport().has_value());
}

}  // namespace
