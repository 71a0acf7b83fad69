// Where a rendering goes: a file, through the file layer's replacement (a
// fresh file beside the name, flushed and renamed over it once whole, so a
// failure or a crash leaves the old file as it was), or standard output.
// Bytes are gathered into large blocks and written as each fills, so no
// output is ever held whole in memory. A clear-screen far down a display
// file takes back what was written: the file starts afresh, and standard
// output, which cannot take bytes back, is fed from a temporary file once
// more than a block has been made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file.h"
#include "files/replacement.h"
#include "msgrender/formats.h"

namespace msgrender {

class Output final : public Sink {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() override { Abandon(); }

  // A fresh file that is to replace `dos_path`: 0 or the DOS error.
  int BeginFile(const std::string& dos_path);
  void BeginStandardOutput();

  void Append(std::string_view bytes) override;
  void Restart() override;

  // Puts the whole output in place (renamed over the file's name, or
  // written to standard output): 0, or the DOS error of the first failure,
  // with error_op() saying what failed. The old file stays whole on a
  // failure.
  int Commit();
  // Drops what was made; the old file stays as it was.
  void Abandon();

  const std::string& error_op() const { return error_op_; }

 private:
  void Flush();
  void Fail(int code, const char* op) {
    if (error_ == 0) {
      error_ = code;
      error_op_ = op;
    }
  }
  int CopyToStandardOutput();

  std::string target_;  // the file to replace; empty for standard output
  bool to_stdout_ = false;
  files::Replacement replacement_;  // the fresh file, or standard output's spill
  files::File file_;
  std::string block_;
  bool flushed_ = false;  // bytes have gone to the file since it was begun
  // Bytes in the file, and the first of them not yet sent on to disk: a
  // result is flushed before it is put in place, and its blocks are started
  // on their way as it grows, so that the flush waits only for the last ones.
  std::int64_t written_ = 0;
  std::int64_t writeback_from_ = 0;
  int error_ = 0;
  std::string error_op_;
};

// The name a temporary file of this run (standard input, standard output's
// spill) is begun beside and never committed to: in TMPDIR, or /tmp.
std::string TemporaryName(std::string_view what);

// Writes all the bytes to a descriptor; false when it cannot.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace msgrender
