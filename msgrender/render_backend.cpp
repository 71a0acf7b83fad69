// The rendering backend: key waits answered at once, no time passing.
#include "msgrender/render_backend.h"

namespace msgrender {
namespace {

constexpr std::uint8_t kEnter = 13;

class RenderBackend final : public console::Backend {
 public:
  explicit RenderBackend(Canvas* canvas) : canvas_(canvas) {}
  Wait Start(console::Screen&, console::KeyQueue&) override { return Wait::kKeys; }
  // Without a canvas the output simply stays in the console's screen model.
  void AfterOutput(console::Screen& screen) override {
    if (canvas_) canvas_->AfterOutput(screen);
  }
  void PollKeys(console::Screen&, console::KeyQueue&) override {}
  Wait WaitForKeys(console::Screen&, console::KeyQueue& keys) override {
    // The key is queued before the wait returns, so a pause in a display file cannot hold up the
    // run.
    keys.push_back(kEnter);
    return Wait::kKeys;
  }
  void Sleep(console::Screen&, int) override {}
  void Stop(console::Screen&) override {}
  bool Live() const override { return canvas_ != nullptr; }

 private:
  // Not owned. Interpret's canvas is gone before the next file starts the console again, so Stop
  // must not use it.
  Canvas* canvas_;
};

}  // namespace

std::unique_ptr<console::Backend> MakeRenderBackend(Canvas* canvas) {
  return std::make_unique<RenderBackend>(canvas);
}

}  // namespace msgrender
