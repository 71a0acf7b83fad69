// The rendering backend: key waits answered at once, no time passing.
#include "msgrender/backend.h"

namespace msgrender {
namespace {

// Stands in for screen and keyboard so that a display file renders without stopping: sleeping and
// polling do nothing, a key wait supplies its own key, and output goes on to the row capture if
// there is one.
constexpr std::uint8_t kEnter = 13;

class RenderBackend final : public console::Backend {
 public:
  // The capture is not owned and may be null; it must outlive the backend.
  explicit RenderBackend(RowCapture* capture) : capture_(capture) {}
  Wait Start(console::Screen&, console::KeyQueue&) override { return Wait::kKeys; }
  void AfterOutput(console::Screen& screen) override {
    if (capture_) capture_->AfterOutput(screen);
  }
  void PollKeys(console::Screen&, console::KeyQueue&) override {}
  Wait WaitForKeys(console::Screen&, console::KeyQueue& keys) override {
    // Queued before returning, so the caller told of keys finds one.
    keys.push_back(kEnter);
    return Wait::kKeys;
  }
  void Sleep(console::Screen&, int) override {}
  void Stop(console::Screen&) override {}
  bool Live() const override { return capture_ != nullptr; }

 private:
  RowCapture* capture_;
};

}  // namespace

std::unique_ptr<console::Backend> MakeRenderBackend(RowCapture* capture) {
  return std::make_unique<RenderBackend>(capture);
}

}  // namespace msgrender
