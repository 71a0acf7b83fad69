// The terminal backend: draws the screen model on the controlling terminal
// and reads its keyboard. Frames are drawn at most every kFrameMs while
// output streams and always before a wait; during a run of output the
// keyboard is looked at every kKeyCheckMs at most, so the poll after every
// character of a display costs a counter, now and then a clock read, and
// rarely a system call. The first poll after a key read or a wait always
// looks at the terminal: keys typed together arrive together, and the one
// after a key just read must be seen at once. Input is read a byte at a time
// and only when a key is asked for, so keys the program never takes stay in
// the terminal's queue for whatever runs next.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/keydecoder.h"
#include "console/renderer.h"
#include "console/settings.h"
#include "console/tty.h"

namespace console {
namespace {

constexpr std::int64_t kFrameMs = 16;     // about 60 frames a second
constexpr std::int64_t kKeyCheckMs = 2;   // keyboard look-ups while busy
constexpr int kCallsPerClockRead = 64;    // output or key polls between clock reads
constexpr int kCursorReportWaitMs = 200;  // a terminal that never answers
constexpr int kWakeMs = 500;              // a key wait looks up from time to time
constexpr int kLeaveWriteMs = 1000;       // the last bytes to a terminal that stopped reading

volatile sig_atomic_t g_resized = 0;
void OnResize(int) { g_resized = 1; }

std::int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(const volatile sig_atomic_t* break_flag)
      : break_(break_flag), renderer_(GetSettings().ice_colours) {}

  bool Open() { return tty_.Open(); }

  Wait Start(Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    tty_.EnterRaw();
    struct sigaction sa {};
    sa.sa_handler = OnResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // file reads elsewhere never see EINTR for it
    winch_installed_ = sigaction(SIGWINCH, &sa, &old_winch_) == 0;
    int columns = kColumns, rows = kRows;
    tty_.Size(&columns, &rows);
    renderer_.SetGeometry(columns, rows);

    // Where the cursor stands, so output before the first clear goes below
    // the shell's prompt and the first clear knows how much of the window
    // holds earlier text. Keys typed before the start stay in the
    // terminal's queue, where a key read or the shell after the program
    // finds them: with input waiting nobody is asked, as the answer would
    // come behind those keys. Without an answer the program starts on a
    // fresh line at the bottom of the window.
    std::optional<CursorReport> report;
    if (!tty_.InputWaiting()) report = AskCursor(keys);
    if (report) {
      int model_row = renderer_.StartAt(report->row, report->column);
      screen.MoveTo(std::clamp(report->column, 1, kColumns), model_row);
      renderer_.SetTerminalCursor(report->column, report->row);
    } else {
      Send("\r\n", 2);
      screen.MoveTo(1, renderer_.StartAt(rows, 1));
    }
    last_frame_ = NowMs();
    return Wait::kKeys;
  }

  void AfterOutput(Screen&) override {
    if (--output_countdown_ > 0) return;
    output_countdown_ = kCallsPerClockRead;
    std::int64_t now = NowMs();
    if (now - last_frame_ >= kFrameMs) Frame(now);
    // A key poll after a stretch of output looks at the terminal at once.
    if (now - last_check_ >= kKeyCheckMs) poll_countdown_ = 1;
  }

  void PollKeys(Screen&, KeyQueue& keys) override {
    if (--poll_countdown_ > 0) return;
    poll_countdown_ = kCallsPerClockRead;
    std::int64_t now = NowMs();
    if (now - last_check_ < kKeyCheckMs) return;
    LookForKeys(now, keys);
  }

  bool InputWaiting() const override { return input_waiting_ != 0; }

  Wait WaitForKeys(Screen&, KeyQueue& keys) override {
    std::int64_t now = NowMs();
    ReadOneKey(now, keys);
    if (!keys.empty()) {
      ReadyForBursts();
      return Wait::kKeys;
    }
    Frame(now);
    std::int64_t wake = now + kWakeMs;
    while (keys.empty()) {
      if (gone_) return Wait::kBreak;
      now = NowMs();
      if (now >= wake) return Wait::kAgain;  // the console looks for Ctrl-Break
      // Bells left over from a flood go out a frame at a time meanwhile.
      const bool bells = renderer_.BellsPending(*screen_);
      Tty::Wait w = tty_.WaitReadable(WaitTimeout(now, bells ? kFrameMs : wake - now));
      if (bells && w == Tty::Wait::kTimeout) Frame(NowMs());
      if (w == Tty::Wait::kGone) {
        gone_ = true;
        return Wait::kBreak;
      }
      if (w == Tty::Wait::kInterrupted) {
        if (*break_) return Wait::kAgain;  // Ctrl-C: the console acts on it
        Frame(NowMs());                    // a resize or a return from a stop
        continue;
      }
      ReadOneKey(NowMs(), keys);  // after a time-out, completes a lone Esc
    }
    ReadyForBursts();
    return Wait::kKeys;
  }

  void Sleep(Screen&, int ms) override {
    std::int64_t now = NowMs();
    Frame(now);
    std::int64_t end = now + ms;
    // Keys typed meanwhile stay with the terminal until a key read takes
    // them; sequences arrive whole, so their decoding does not suffer.
    while (!*break_ && (now = NowMs()) < end) {
      const bool bells = renderer_.BellsPending(*screen_);
      std::int64_t left = bells ? std::min(end - now, kFrameMs) : end - now;
      timespec ts{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
      if ((nanosleep(&ts, nullptr) != 0 && errno == EINTR && !*break_) || bells) Frame(NowMs());
    }
    ReadyForBursts();
  }

  void Stop(Screen& screen) override {
    if (stopped_) return;
    // The last frame repaints everything the program wrote: Ctrl-C makes
    // the terminal driver throw away output still queued, so what the
    // renderer believes is shown may be missing.
    if (g_resized) {
      int columns = 0, rows = 0;
      if (tty_.Size(&columns, &rows)) renderer_.SetGeometry(columns, rows);
    }
    const bool sent = !gone_ && DrawLastFrame(screen);
    stopped_ = 1;
    tty_.Restore(sent);
    if (winch_installed_) sigaction(SIGWINCH, &old_winch_, nullptr);
  }

  // From a signal handler that then ends the process: draws the last frame
  // (the renderer and its buffer never allocate), hands the terminal back
  // as at exit and restores its mode. Only write(), poll(), fcntl() and
  // tcsetattr() are called.
  void EmergencyRestore() override {
    if (stopped_ || !screen_) return;
    stopped_ = 1;
    if (suspended_) return;  // already handed back
    CancelUnfinishedFrame();
    // Everything is drawn again, as in Stop (Ctrl-\\ also throws queued
    // output away).
    const bool sent = DrawLastFrame(*screen_);
    tty_.Restore(sent);
  }

  // From the SIGTSTP handler, before the process stops: the terminal as at
  // exit, the program's text left on it.
  void Suspend() override {
    if (stopped_ || suspended_ || !screen_) return;
    suspended_ = 1;
    // The suspend key makes the terminal driver throw away output still
    // queued, which may end inside a sequence of a finished frame too.
    const std::string_view cancel = Renderer::CancelSequence();
    tty_.WriteWithin(cancel.data(), cancel.size(), kLeaveWriteMs);
    leave_.clear();
    renderer_.AppendLeave(*screen_, leave_);
    tty_.WriteWithin(leave_.data(), leave_.size(), kLeaveWriteMs);
    tty_.Restore(false);
  }

  // From the SIGCONT handler: raw mode again, and the next frame redraws
  // the whole screen (the shell has written over it meanwhile).
  void Resume() override {
    if (stopped_ || !suspended_) return;
    tty_.EnterRaw();
    redraw_ = 1;
    // The shell may have read what a look saw while we were stopped.
    input_waiting_ = 0;
    suspended_ = 0;
  }

  bool StderrIsScreen() const override { return tty_.IsStderr(); }

 private:
  std::optional<CursorReport> AskCursor(KeyQueue& keys) {
    decoder_.ExpectCursorReport();
    const std::string_view ask = Renderer::CursorQuery();
    if (!Send(ask.data(), ask.size())) return std::nullopt;
    std::int64_t end = NowMs() + kCursorReportWaitMs;
    for (;;) {
      std::int64_t now = NowMs();
      if (now >= end || *break_) return std::nullopt;
      Tty::Wait w = tty_.WaitReadable(static_cast<int>(end - now));
      if (w == Tty::Wait::kGone) return std::nullopt;
      if (w != Tty::Wait::kReadable) continue;
      // Up to the end of the answer and no further: what follows it is
      // left for key reads. A key typed in the moment between the look for
      // waiting input and the answer comes before the answer: it is read
      // with it and goes to the program's keyboard buffer, in order.
      char c;
      long n;
      while ((n = tty_.ReadAvailable(&c, 1)) == 1) {
        decoder_.Feed(std::string_view(&c, 1), NowMs(), keys);
        if (auto report = decoder_.TakeCursorReport()) return report;
      }
      if (n < 0) return std::nullopt;
    }
  }

  // The exit's frame: everything the program wrote drawn again, every bell
  // not yet sent (a frame's worth at a time), and the terminal handed back.
  // Each write is bounded: a terminal that stopped reading must not hold the
  // exit. False when not everything was written. Allocates nothing, so a
  // signal handler may call it.
  bool DrawLastFrame(Screen& screen) {
    renderer_.Invalidate();
    frame_.clear();
    renderer_.Render(screen, frame_);
    screen.TakeDamage();
    while (renderer_.BellsPending(screen)) {
      if (!tty_.WriteWithin(frame_.data(), frame_.size(), kLeaveWriteMs)) return false;
      frame_.clear();
      renderer_.AppendBells(screen, frame_);
    }
    renderer_.AppendLeave(screen, frame_);
    return tty_.WriteWithin(frame_.data(), frame_.size(), kLeaveWriteMs);
  }

  // A wait's poll timeout: up to `limit`, shorter while a lone Esc waits.
  int WaitTimeout(std::int64_t now, std::int64_t limit) const {
    std::int64_t pending = decoder_.MsUntilTimeout(now);
    if (pending >= 0) limit = std::min(limit, pending);
    return static_cast<int>(std::max<std::int64_t>(limit, 0));
  }

  // Looks whether the terminal has input for us, taking none of it: a key
  // stays in the terminal's queue until a key read takes it, so a key
  // looked at but never read reaches the shell. A key whose first bytes a
  // read took already (an Esc waiting to see whether a sequence follows)
  // is finished instead.
  void LookForKeys(std::int64_t now, KeyQueue& keys) {
    if (decoder_.MsUntilTimeout(now) >= 0) {
      ReadOneKey(now, keys);
      return;
    }
    last_check_ = now;
    if (gone_ || suspended_) return;
    switch (tty_.WaitReadable(0)) {
      case Tty::Wait::kReadable:
        input_waiting_ = 1;
        break;
      case Tty::Wait::kGone:
        gone_ = true;
        break;
      default:
        break;
    }
  }

  // Decodes what the terminal has sent until one key comes out (an
  // extended key's two codes, or an Esc and the key after it, count as
  // one), reading a byte at a time so nothing beyond it is taken.
  void ReadOneKey(std::int64_t now, KeyQueue& keys) {
    last_check_ = now;
    // What a look saw is taken now, or found to be no key; the next look
    // tells afresh.
    input_waiting_ = 0;
    if (gone_ || suspended_) return;
    const std::size_t before = keys.size();
    while (keys.size() == before) {
      char c;
      long n = tty_.ReadAvailable(&c, 1);
      if (n < 0) {
        gone_ = true;
        return;
      }
      if (n == 0) {
        decoder_.Idle(now, keys);
        return;
      }
      decoder_.Feed(std::string_view(&c, 1), now, keys);
    }
    // The key goes to the program's buffer; once it is read from there, the
    // next poll looks at the terminal at once.
    LookAtNextPoll();
  }

  // After a key read or a wait the next output goes straight to the clock,
  // so a single write after idling is drawn at once, and the next key poll
  // looks at the terminal, so a key that came with or before the one just
  // read is seen.
  void ReadyForBursts() {
    output_countdown_ = 1;
    LookAtNextPoll();
  }

  // The next PollKeys reads the terminal whatever the clock says: one look
  // (a read that finds nothing is one system call), then the cheap rhythm
  // again until the next key read or wait.
  void LookAtNextPoll() {
    poll_countdown_ = 1;
    last_check_ = kLongAgo;
  }

  // Writes a frame; gives up (the terminal then counts as showing nothing
  // known) when Ctrl-C comes while the terminal is not taking output.
  bool Send(const char* data, std::size_t size) {
    while (size > 0) {
      if (*break_) {
        renderer_.Invalidate();
        return false;
      }
      long n = tty_.WriteSome(data, size);
      if (n < 0) {
        gone_ = true;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void Frame(std::int64_t now) {
    last_frame_ = now;
    if (suspended_ || gone_) return;
    if (redraw_) {
      redraw_ = 0;
      g_resized = 1;  // the size may have changed while stopped
      renderer_.Invalidate();
    }
    if (g_resized) {
      g_resized = 0;
      int columns = 0, rows = 0;
      if (tty_.Size(&columns, &rows)) renderer_.SetGeometry(columns, rows);
    }
    in_frame_ = 1;
    frame_.clear();
    renderer_.Render(*screen_, frame_);
    screen_->TakeDamage();
    if (!frame_.empty()) Send(frame_.data(), frame_.size());
    in_frame_ = 0;
  }

  // A frame was being written when a signal came: cancel any sequence it
  // left unfinished.
  void CancelUnfinishedFrame() {
    if (!in_frame_) return;
    const std::string_view cancel = Renderer::CancelSequence();
    tty_.WriteWithin(cancel.data(), cancel.size(), kLeaveWriteMs);
  }

  const volatile sig_atomic_t* break_;
  Tty tty_;
  KeyDecoder decoder_;
  Renderer renderer_;
  FrameBuffer frame_;
  FrameBuffer leave_;  // the suspend handler's own, so a frame it interrupts stays whole
  Screen* screen_ = nullptr;
  int output_countdown_ = 1, poll_countdown_ = 1;
  static constexpr std::int64_t kLongAgo = -(std::int64_t{1} << 40);
  std::int64_t last_frame_ = 0, last_check_ = kLongAgo;
  bool gone_ = false;
  volatile sig_atomic_t in_frame_ = 0;
  volatile sig_atomic_t stopped_ = 0;
  volatile sig_atomic_t suspended_ = 0;
  volatile sig_atomic_t redraw_ = 0;
  volatile sig_atomic_t input_waiting_ = 0;  // a look saw input no read took yet
  struct sigaction old_winch_ {};
  bool winch_installed_ = false;
};

// What keeps TERM from naming a terminal the screen can be drawn on, or "".
std::string TermProblem() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set, so no terminal can be drawn on";
  if (std::strcmp(term, "dumb") == 0) return "TERM=dumb, a terminal that cannot show the screen";
  return "";
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(const volatile sig_atomic_t* break_flag,
                                             std::string* missing) {
  auto backend = std::make_unique<TerminalBackend>(break_flag);
  if (!backend->Open()) {
    *missing = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
    return nullptr;
  }
  *missing = TermProblem();
  if (!missing->empty()) return nullptr;
  return backend;
}

}  // namespace console
