// The SAUCE record: 128 bytes at the very end of the file, "SAUCE" and a
// two-digit version first. Fields used here (offsets in the record):
//   90  data type (1 character art)    91  file type
//   96  width in columns (16-bit LE)   104 number of comment lines
//   105 flags, bit 0: bright backgrounds instead of blink (iCE colours)
// The comment block, when the record counts lines, is "COMNT" followed by
// that many 64-byte lines, right before the record.
#include "msgimport/sauce.h"

#include <cstdint>

namespace msgimport {
namespace {

constexpr std::size_t kRecordSize = 128;
constexpr std::size_t kCommentLine = 64;
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kDataType = 90;
constexpr std::size_t kWidth = 96;
constexpr std::size_t kCommentCount = 104;
constexpr std::size_t kFlags = 105;
constexpr std::uint8_t kDataTypeCharacter = 1;
constexpr std::uint8_t kFlagIce = 1;

std::uint8_t Byte(std::string_view r, std::size_t at) { return static_cast<std::uint8_t>(r[at]); }

}  // namespace

Sauce ReadSauce(std::string_view bytes) {
  Sauce s;
  s.body_end = bytes.size();
  if (bytes.size() < kRecordSize) return s;
  const std::size_t start = bytes.size() - kRecordSize;
  const std::string_view r = bytes.substr(start);
  if (r.substr(0, 5) != "SAUCE") return s;
  s.present = true;
  s.body_end = start;
  if (Byte(r, kDataType) == kDataTypeCharacter || Byte(r, kDataType) == 0) {
    s.columns = Byte(r, kWidth) | Byte(r, kWidth + 1) << 8;
  }
  s.ice = (Byte(r, kFlags) & kFlagIce) != 0;
  const std::size_t lines = Byte(r, kCommentCount);
  const std::size_t block = kCommentId.size() + lines * kCommentLine;
  if (lines > 0 && block <= start && bytes.substr(start - block, kCommentId.size()) == kCommentId) {
    s.body_end = start - block;
    for (std::size_t i = 0; i < lines; ++i) {
      s.comments.emplace_back(
          bytes.substr(s.body_end + kCommentId.size() + i * kCommentLine, kCommentLine));
    }
  }
  return s;
}

}  // namespace msgimport
