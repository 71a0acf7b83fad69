// Byte-stream text files: the display-file reader (no translation, 26 as the
// logical end) and a buffered writer for bulletins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/replacement.h"

namespace files {

// Reads a file one byte at a time through a buffer of fixed size, so memory
// does not grow with the file.
class ByteReader {
 public:
  static constexpr std::uint8_t kEndOfFile = 26;

  int Open(std::string_view dos_path);
  int Close();
  // The next byte; 26 when no byte is left (the position then stays).
  // A read error is kept in error() and also reads as the end.
  std::uint8_t ReadChar() {
    if (pos_ < len_ || Fill()) return buffer_[pos_++];
    return kEndOfFile;
  }
  // True when the next byte is 13 or 26, or no byte is left.
  bool AtLineEnd() {
    if (pos_ >= len_ && !Fill()) return true;
    std::uint8_t b = buffer_[pos_];
    return b == 13 || b == kEndOfFile;
  }
  // True when the next byte is 26, or no byte is left.
  bool AtEnd() {
    if (pos_ >= len_ && !Fill()) return true;
    return buffer_[pos_] == kEndOfFile;
  }
  // The bytes already read ahead, without reading more: a display loop may
  // take a run of them at once with Skip.
  std::span<const std::uint8_t> Buffered() const { return {buffer_.data() + pos_, len_ - pos_}; }
  void Skip(std::size_t n) { pos_ += n < len_ - pos_ ? n : len_ - pos_; }
  // 0, or the DOS error of the last failed read.
  int error() const { return error_; }

 private:
  bool Fill();  // true when at least one byte is buffered
  File file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
  int error_ = 0;
};

// Buffers writes to a file and reports the first failure (101 for a failed
// or short write) from Write, Flush or Close. The text goes to a new file
// that replaces the named one only at Close, once complete and on disk (see
// Replacement): a reader never sees half a file, and a failure leaves the
// old file whole.
class TextWriter {
 public:
  int Create(std::string_view dos_path);
  int Write(std::string_view bytes);
  int WriteLine(std::string_view bytes);  // bytes, then 13 and 10
  int Flush();
  int Close();  // flushes, then puts the file in place

 private:
  File file_;
  Replacement replacement_;
  std::string buffer_;
};

}  // namespace files
