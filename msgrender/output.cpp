// A rendering's output in blocks, through a replacement or to standard output.
#include "msgrender/output.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/errors.h"

namespace msgrender {
namespace {

// Large enough that the system calls cost nothing beside making the bytes,
// small beside the model and the program itself.
constexpr std::size_t kBlock = 256 * 1024;
// The bytes a result's file gathers before they are started on their way to
// disk together.
constexpr std::int64_t kWriteback = 1024 * 1024;

}  // namespace

std::string TemporaryName(std::string_view what) {
  const char* dir = ::getenv("TMPDIR");
  std::string name = dir && *dir ? dir : "/tmp";
  // A name of this process's own: a replacement whose target already
  // stands there may write that file in place.
  return name + "/msgrender-" + std::string(what) + "-" + std::to_string(::getpid());
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int Output::BeginFile(const std::string& dos_path) {
  target_ = dos_path;
  to_stdout_ = false;
  written_ = writeback_from_ = 0;
  block_.reserve(kBlock);
  const int e = replacement_.Begin(dos_path, &file_);
  if (e != 0) Fail(e, "create");
  return e;
}

void Output::BeginStandardOutput() {
  target_.clear();
  to_stdout_ = true;
  block_.reserve(kBlock);
}

void Output::Append(std::string_view bytes) {
  block_ += bytes;
  if (block_.size() >= kBlock) Flush();
}

void Output::Flush() {
  if (block_.empty() || error_ != 0) {
    block_.clear();
    return;
  }
  if (to_stdout_ && !file_.is_open()) {
    if (int e = replacement_.Begin(TemporaryName("output"), &file_); e != 0) {
      Fail(e, "create a temporary file for");
      block_.clear();
      return;
    }
  }
  // The file this one replaces lets its cached pages go a part with each
  // block while the rest is made (by the writer's thread of a long
  // rendering), not all in the rename at the end. Parts of two blocks: a
  // result about the size of the one before lets all go by half way.
  if (!to_stdout_) {
    replacement_.ForgetTargetCache(written_ * 2, 2 * static_cast<std::int64_t>(kBlock));
  }
  if (int e = file_.Write(block_.data(), block_.size()); e != 0) Fail(e, "write");
  flushed_ = true;
  written_ += static_cast<std::int64_t>(block_.size());
  // Standard output's spill is read back, never flushed to disk.
  if (!to_stdout_ && written_ - writeback_from_ >= kWriteback) {
    file_.StartWriteback(writeback_from_, written_ - writeback_from_);
    writeback_from_ = written_;
  }
  block_.clear();
}

void Output::Restart() {
  block_.clear();
  // Nothing has left the block yet (a clear near the top, or many): there
  // is nothing to take back.
  if (!file_.is_open() || !flushed_ || error_ != 0) return;
  flushed_ = false;
  written_ = writeback_from_ = 0;
  // What was written goes with its file; a fresh one takes its place.
  replacement_.Abandon(&file_);
  if (!to_stdout_) {
    if (int e = replacement_.Begin(target_, &file_); e != 0) Fail(e, "create");
  }
}

int Output::CopyToStandardOutput() {
  if (!file_.is_open()) {
    if (!WriteAll(1, block_)) Fail(files::kDiskWriteError, "write");
    block_.clear();
    return error_;
  }
  Flush();
  if (error_ != 0) return error_;
  if (int e = file_.Seek(0); e != 0) {
    Fail(e, "read back");
    return error_;
  }
  std::vector<char> buffer(kBlock);
  for (;;) {
    std::size_t got = 0;
    if (int e = file_.ReadSome(buffer.data(), buffer.size(), &got); e != 0) {
      Fail(e, "read back");
      break;
    }
    if (got == 0) break;
    if (!WriteAll(1, std::string_view(buffer.data(), got))) {
      Fail(files::kDiskWriteError, "write");
      break;
    }
  }
  replacement_.Abandon(&file_);
  return error_;
}

int Output::Commit() {
  if (to_stdout_) return CopyToStandardOutput();
  Flush();
  if (error_ != 0) {
    Abandon();
    return error_;
  }
  if (int e = replacement_.Commit(&file_); e != 0) Fail(e, "write");
  return error_;
}

void Output::Abandon() {
  block_.clear();
  replacement_.Abandon(&file_);
}

}  // namespace msgrender
