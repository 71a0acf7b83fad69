// The SAUCE record some art files carry at their end: a 128-byte record,
// optionally after a comment block, giving the art's width and whether its
// blink bit is a bright background (iCE colours). It is metadata, never part
// of the picture.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace msgimport {

struct Sauce {
  bool present = false;
  int columns = 0;  // 0 when the record gives none
  bool ice = false;
  std::vector<std::string> comments;  // the comment block's lines, padding kept
  // Where the picture's bytes end: the start of the comment block or of the
  // record, or the whole input when there is no record.
  std::size_t body_end = 0;
};

// Reads the record at the end of `bytes`, when there is one.
Sauce ReadSauce(std::string_view bytes);

}  // namespace msgimport
