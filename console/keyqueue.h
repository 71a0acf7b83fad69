// The keyboard buffer's element type, shared by the key decoder and the
// backends.
#pragma once

#include <cstdint>
#include <deque>

namespace console {

// Key codes as the program reads them: an extended key is 0 then its scan code.
using KeyQueue = std::deque<std::uint8_t>;

}  // namespace console
