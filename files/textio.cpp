// Byte-stream reader and buffered writer.
#include "files/textio.h"

namespace files {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
// Room taken at once for a writer's text: most bulletins fit, so they are written
// without the buffer growing step by step.
constexpr std::size_t kInitialBuffer = 2 * 1024;
}  // namespace

int ByteReader::Open(std::string_view dos_path) {
  buffer_.resize(kBufferSize);
  pos_ = len_ = 0;
  eof_ = false;
  error_ = 0;
  return file_.OpenRead(dos_path);
}

int ByteReader::Close() { return file_.Close(); }

bool ByteReader::Fill() {
  if (pos_ < len_) return true;
  if (eof_) return false;
  std::size_t got = 0;
  if (int e = file_.ReadSome(buffer_.data(), buffer_.size(), &got)) {
    error_ = e;
    eof_ = true;
    return false;
  }
  pos_ = 0;
  len_ = got;
  if (got == 0) eof_ = true;
  return got > 0;
}

int TextWriter::Create(std::string_view dos_path) {
  buffer_.clear();  // grows as needed, up to kBufferSize
  buffer_.reserve(kInitialBuffer);
  replacement_.Abandon(&file_);
  return replacement_.Begin(dos_path, &file_);
}

int TextWriter::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (int e = Flush()) return e;
    if (bytes.size() > kBufferSize) return file_.Write(bytes.data(), bytes.size());
  }
  buffer_.append(bytes);
  return kOk;
}

int TextWriter::WriteLine(std::string_view bytes) {
  if (int e = Write(bytes)) return e;
  return Write("\r\n");
}

int TextWriter::Flush() {
  if (buffer_.empty()) return kOk;
  int e = file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return e;
}

int TextWriter::Close() {
  if (int e = Flush()) {
    replacement_.Abandon(&file_);
    return e;
  }
  return replacement_.Commit(&file_);
}

}  // namespace files
