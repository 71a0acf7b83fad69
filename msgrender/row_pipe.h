// Rows handed to a writer on a thread of its own, so that a long rendering
// is formatted and written while the interpreter makes the rows after it.
// The rows are copied into batches and a few batches at most are in flight:
// memory stays that of the batches, and the interpreter waits when the
// writer falls behind. Everything but the rows themselves (a restart, the
// finish) first waits for the rows in flight and then runs on the calling
// thread, so the output's file is begun, abandoned and put in place only
// there, where the signal handlers that clean up after it run too.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "msgrender/formats.h"

namespace msgrender {

class RowPipe final : public Writer {
 public:
  // Rows for `writer`: on a second thread when `may_thread`, this process
  // may run two at once and the rendering is long enough to need it (more
  // than a batch), else on the caller's.
  RowPipe(Writer& writer, bool may_thread);
  RowPipe(const RowPipe&) = delete;
  RowPipe& operator=(const RowPipe&) = delete;
  ~RowPipe() override;

  void Row(const console::Cell* cells) override;
  void Restart() override;
  void Finish() override;
  long long rows() const override { return rows_; }

  // Waits until the writer has had every row given so far. An exception the
  // writer threw on its thread is thrown again here.
  void Drain();
  // Ends the thread, dropping the rows it has not written: for a rendering
  // that failed, before its output is abandoned. The destructor stops too.
  void Stop();

  // Rows a batch holds, and the batches there are.
  static constexpr int kBatchRows = 256;
  static constexpr std::size_t kBatches = 16;

 private:
  struct Batch {
    std::vector<console::Cell> cells;
    int rows = 0;
  };
  // The full batch to the thread, which is begun with the first one.
  void HandOn();
  bool Begin();
  void Work();
  // The rows of the batch being filled, written on this thread.
  void WriteInline();

  // What each side changes as it goes lies on cache lines of its own: a
  // line the other side keeps reading would go back and forth between them
  // at every row.
  static constexpr std::size_t kLine = 64;

  Writer& writer_;
  std::array<Batch, kBatches> batches_;
  // The caller's: the batch rows are copied into (number handed_ %
  // kBatches) and its count of rows. The thread writes the batches from
  // number written_ to handed_, and reads their counts once handed on.
  alignas(kLine) Batch* filling_;
  int filling_rows_ = 0;
  long long rows_ = 0;
  bool threaded_;

  // Batches are counted rather than locked: each side looks at the other's
  // count, spinning a little before it sleeps, because waking a sleeping
  // thread costs more than a batch (on a virtual machine above all).
  alignas(kLine) std::atomic<std::uint64_t> handed_{0};
  alignas(kLine) std::atomic<std::uint64_t> written_{0};
  alignas(kLine) std::atomic<bool> stop_{false};
  std::atomic<bool> thread_asleep_{false};
  std::atomic<bool> caller_asleep_{false};
  std::mutex mutex_;
  std::condition_variable wake_;  // the thread's: a batch, or the end
  std::condition_variable done_;  // the caller's: a batch was written
  std::exception_ptr failure_;    // the thread's, read once it is idle
  std::thread thread_;            // begun with the first batch handed on
};

}  // namespace msgrender
