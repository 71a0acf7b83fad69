// The key decoder over any bytes a terminal (or a caller's stuffed input)
// can send, split into reads at any points and with any timing: it never
// leaves half an extended key in the buffer, never waits longer than its
// Esc timeout, always comes back to rest, and passes plain ASCII through
// exactly as the PC keyboard would give it (Ctrl-Z, the suspend key, is
// no key at all).
#include <cstdint>
#include <string>

#include "console/keydecoder.h"
#include "fuzz/support/inprocess.h"
#include "fuzz/terminal/keyinput.h"

namespace {

// Every 0 starts an extended key: a second code follows in the same batch.
void CheckPairs(const console::KeyQueue& out, std::size_t from) {
  for (std::size_t i = from; i < out.size(); ++i) {
    if (out[i] != 0) continue;
    FUZZ_CHECK(i + 1 < out.size(), "an extended key's 0 without its code at %zu", i);
    FUZZ_CHECK(out[i + 1] != 0, "an extended key with code 0 at %zu", i);
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::KeyDecoder decoder;
  console::KeyQueue out;
  std::int64_t now = 1000;
  std::string sent;
  bool only_plain = true;  // no Esc and no byte above 0x7F anywhere
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t header = data[at];
    const std::size_t n = std::min<std::size_t>(data[at + 1] & keyinput::kMaxRead, size - at - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data + at + 2), n);
    at += 2 + n;
    now += header & 0x3F;
    if (header & keyinput::kAskReport) decoder.ExpectCursorReport();
    std::size_t before = out.size();
    decoder.Feed(bytes, now, out);
    if (header & keyinput::kIdleAfter) decoder.Idle(now, out);
    CheckPairs(out, before);
    const std::int64_t wait = decoder.MsUntilTimeout(now);
    FUZZ_CHECK(wait >= -1 && wait <= console::KeyDecoder::kEscTimeoutMs, "waits %lld ms",
               static_cast<long long>(wait));
    (void)decoder.TakeCursorReport();
    for (char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b == 0x1B || b >= 0x80) only_plain = false;
    }
    sent += bytes;
  }
  // Nothing more arrives: once the timeout has passed, everything pending
  // has been delivered or dropped.
  std::size_t before = out.size();
  now += console::KeyDecoder::kEscTimeoutMs;
  decoder.Idle(now, out);
  CheckPairs(out, before);
  FUZZ_CHECK(decoder.MsUntilTimeout(now) == -1, "still waiting after the timeout");

  if (only_plain) {
    console::KeyQueue want;
    for (char c : sent) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b == 0x7F || b == 0x08) {
        want.push_back(8);
      } else if (b == 0) {
        want.push_back(0);
        want.push_back(3);
      } else if (b == 0x1A) {
        // Ctrl-Z is the suspend key, never a key the program reads.
      } else {
        want.push_back(b);
      }
    }
    FUZZ_CHECK(out == want, "plain bytes were not passed through as keys");
  }
  return 0;
}
