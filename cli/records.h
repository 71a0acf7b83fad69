// Reading a whole file of fixed-size records in order, many at a time
// through one buffer, so a file of any length takes the same memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "console/console.h"
#include "files/file.h"

namespace cli {

// Calls `each(number, bytes, size)` for every record of the board file
// `name`, numbered from 1; a trailing partial record comes last with its
// size short. The file is opened as the programs open it, for reading and
// writing, unless `read_only`; a failure ends the run as theirs do.
// `block` holds a whole number of records.
template <class Each>
void ForEachRecord(std::string_view name, std::size_t record_size, std::span<std::uint8_t> block,
                   Each&& each, bool read_only = false) {
  const auto check = [name](int code, std::string_view op) { console::Check(code, op, name); };
  files::File file;
  check(read_only ? file.OpenRead(name) : file.OpenReadWrite(name), "open");
  std::size_t filled = 0;
  std::int64_t number = 0;
  for (;;) {
    // Ctrl-C ends a long pass (255), output or not.
    if (console::BreakPending()) console::Write(std::string_view{});
    std::size_t got = 0;
    check(file.ReadSome(block.data() + filled, block.size() - filled, &got), "read");
    filled += got;
    if (got != 0 && filled < block.size()) continue;
    std::size_t at = 0;
    for (; at + record_size <= filled; at += record_size)
      each(++number, block.data() + at, record_size);
    if (got == 0) {
      if (at < filled) each(++number, block.data() + at, filled - at);
      break;
    }
    std::memmove(block.data(), block.data() + at, filled - at);
    filled -= at;
  }
  check(file.Close(), "close");
}

}  // namespace cli
