// The terminal backend: draws the screen model on the controlling terminal
// and reads its keyboard. Frames are drawn at most every kFrameMs while
// output streams and always before a wait; the keyboard is looked at every
// kKeyCheckMs at most, so the poll after every character of a display costs
// a counter, now and then a clock read, and rarely a system call.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "console/backend.h"
#include "console/keydecoder.h"
#include "console/renderer.h"
#include "console/settings.h"
#include "console/tty.h"

namespace console {
namespace {

constexpr std::int64_t kFrameMs = 16;      // about 60 frames a second
constexpr std::int64_t kKeyCheckMs = 2;    // keyboard look-ups while busy
constexpr int kCallsPerClockRead = 64;     // output or key polls between clock reads
constexpr int kCursorReportWaitMs = 200;   // a terminal that never answers
constexpr int kWakeMs = 500;               // a key wait looks up from time to time

volatile sig_atomic_t g_resized = 0;
void OnResize(int) { g_resized = 1; }

std::int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TerminalBackend final : public Backend {
 public:
  TerminalBackend() : renderer_(GetSettings().ice_colours) {}

  bool Open() { return tty_.Open(); }

  void Start(Screen& screen, KeyQueue& keys) override {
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
    // the shell's prompt. Keys typed ahead come before the answer and go to
    // the keyboard buffer in order.
    std::optional<CursorReport> report = AskCursor(keys);
    int terminal_row = report ? report->row : std::min(rows, kRows);
    int model_row = renderer_.StartAt(terminal_row);
    int column = report ? std::clamp(report->column, 1, kColumns) : 1;
    screen.MoveTo(column, model_row);
    if (report) renderer_.SetTerminalCursor(report->column, report->row);
    last_frame_ = NowMs();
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
    MoveArrived(keys);
    std::int64_t now = NowMs();
    if (now - last_check_ < kKeyCheckMs) return;
    CheckInput(now, keys);
  }

  bool WaitForKeys(Screen&, KeyQueue& keys) override {
    MoveArrived(keys);
    if (!keys.empty()) return true;
    std::int64_t now = NowMs();
    Frame(now);
    MoveArrived(keys);
    std::int64_t wake = now + kWakeMs;
    while (keys.empty()) {
      if (gone_) return false;
      now = NowMs();
      if (now >= wake) break;  // the console looks for Ctrl-Break and calls again
      Tty::Wait w = tty_.WaitReadable(WaitTimeout(now, wake - now));
      if (w == Tty::Wait::kGone) {
        gone_ = true;
        return false;
      }
      if (w == Tty::Wait::kInterrupted) {
        if (!g_resized) break;  // Ctrl-C: the console acts on it
        Frame(NowMs());
        continue;
      }
      CheckInput(NowMs(), keys);
    }
    ReadyForBursts();
    return true;
  }

  void Sleep(Screen&, int ms) override {
    std::int64_t now = NowMs();
    Frame(now);
    std::int64_t end = now + ms;
    // Keys that arrive meanwhile are decoded as they come, so their timing
    // (a lone Esc) is kept.
    while (!gone_ && (now = NowMs()) < end) {
      Tty::Wait w = tty_.WaitReadable(WaitTimeout(now, end - now));
      if (w == Tty::Wait::kGone) {
        gone_ = true;
      } else if (w == Tty::Wait::kInterrupted) {
        if (!g_resized) break;  // Ctrl-C ends the wait
        Frame(NowMs());
      } else {
        CheckInput(NowMs(), arrived_);
      }
    }
    // ReadyForBursts below lets the next poll hand over what arrived.
    if (gone_) {
      timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
      nanosleep(&ts, nullptr);
    }
    ReadyForBursts();
  }

  void Stop(Screen& screen) override {
    if (stopped_) return;
    // The last frame repaints everything the program wrote: Ctrl-C makes
    // the terminal driver throw away output still queued, so what the
    // renderer believes is shown may be missing.
    renderer_.Invalidate();
    Frame(NowMs());
    frame_.clear();
    renderer_.AppendExit(screen, frame_);
    if (!gone_) tty_.WriteAll(frame_.data(), frame_.size());
    stopped_ = 1;
    tty_.Restore(true);
    if (winch_installed_) sigaction(SIGWINCH, &old_winch_, nullptr);
  }

  // From a signal handler that then ends the process: draws the last frame
  // (the renderer and its buffer never allocate), puts the cursor at the
  // model's cursor and restores the terminal's mode. Only write() and
  // tcsetattr() are called.
  void EmergencyRestore() override {
    if (stopped_ || !screen_) return;
    stopped_ = 1;
    if (in_frame_) {
      // A frame was being written: cancel any sequence it left unfinished.
      const std::string_view cancel = Renderer::CancelSequence();
      tty_.WriteAll(cancel.data(), cancel.size());
    }
    // Everything is drawn again, as in Stop (Ctrl-\\ also throws queued
    // output away).
    renderer_.Invalidate();
    frame_.clear();
    renderer_.Render(*screen_, frame_);
    renderer_.AppendExit(*screen_, frame_);
    tty_.WriteAll(frame_.data(), frame_.size());
    screen_->TakeDamage();
    tty_.Restore(false);
  }

  bool StderrIsScreen() const override { return tty_.IsStderr(); }

 private:
  std::optional<CursorReport> AskCursor(KeyQueue& keys) {
    decoder_.ExpectCursorReport();
    const std::string_view ask = Renderer::CursorQuery();
    if (!tty_.WriteAll(ask.data(), ask.size())) return std::nullopt;
    std::int64_t end = NowMs() + kCursorReportWaitMs;
    for (;;) {
      std::int64_t now = NowMs();
      if (now >= end) return std::nullopt;
      Tty::Wait w = tty_.WaitReadable(static_cast<int>(end - now));
      if (w == Tty::Wait::kGone) return std::nullopt;
      if (w == Tty::Wait::kReadable) {
        CheckInput(NowMs(), keys);
        if (auto report = decoder_.TakeCursorReport()) return report;
      }
    }
  }

  // A wait's poll timeout: up to `limit`, shorter while a lone Esc waits.
  int WaitTimeout(std::int64_t now, std::int64_t limit) const {
    std::int64_t pending = decoder_.MsUntilTimeout(now);
    if (pending >= 0) limit = std::min(limit, pending);
    return static_cast<int>(std::max<std::int64_t>(limit, 0));
  }

  // Reads what the terminal has sent and decodes it into `keys`.
  void CheckInput(std::int64_t now, KeyQueue& keys) {
    last_check_ = now;
    if (gone_) return;
    bool any = false;
    char buffer[512];
    for (;;) {
      long n = tty_.ReadAvailable(buffer, sizeof buffer);
      if (n < 0) {
        gone_ = true;
        break;
      }
      if (n == 0) break;
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), now, keys);
      any = true;
    }
    if (!any) decoder_.Idle(now, keys);
  }

  void MoveArrived(KeyQueue& keys) {
    if (arrived_.empty()) return;
    keys.insert(keys.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
  }

  // After a wait the next output and key poll go straight to the clock, so
  // a single write after idling is drawn at once.
  void ReadyForBursts() {
    output_countdown_ = 1;
    poll_countdown_ = 1;
  }

  void Frame(std::int64_t now) {
    CheckInput(now, arrived_);  // the keyboard is looked at before every frame
    if (!arrived_.empty()) poll_countdown_ = 1;  // handed over at the next poll
    if (g_resized) {
      g_resized = 0;
      int columns = 0, rows = 0;
      if (tty_.Size(&columns, &rows)) renderer_.SetGeometry(columns, rows);
    }
    in_frame_ = 1;
    frame_.clear();
    renderer_.Render(*screen_, frame_);
    if (!frame_.empty() && !gone_ && !tty_.WriteAll(frame_.data(), frame_.size())) gone_ = true;
    screen_->TakeDamage();
    in_frame_ = 0;
    last_frame_ = now;
  }

  Tty tty_;
  KeyDecoder decoder_;
  Renderer renderer_;
  FrameBuffer frame_;
  KeyQueue arrived_;  // keys read while the console's buffer was not at hand
  Screen* screen_ = nullptr;
  int output_countdown_ = 1, poll_countdown_ = 1;
  std::int64_t last_frame_ = 0, last_check_ = 0;
  bool gone_ = false;
  volatile sig_atomic_t in_frame_ = 0;
  volatile sig_atomic_t stopped_ = 0;
  struct sigaction old_winch_ {};
  bool winch_installed_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend() {
  auto backend = std::make_unique<TerminalBackend>();
  if (!backend->Open()) return nullptr;
  return backend;
}

}  // namespace console
