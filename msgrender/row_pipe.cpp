// The rows of a rendering carried to its writer's thread in batches.
#include "msgrender/row_pipe.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace msgrender {
namespace {

using console::kColumns;

// A second thread is worth it only where it can run beside the first.
bool MayRunTwo() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

// How long a side spins on the other's count before it sleeps: about the
// time the interpreter takes to fill a batch. Measured on the program
// benchmark, longer spins take more from the interpreter's thread than the
// wakes they save, and shorter ones wake too often.
constexpr auto kSpin = std::chrono::microseconds(20);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Returns once `ready()`: spins for a while, then sleeps on `wake` with
// `asleep` set, so that the other side knows to wake it.
template <typename Ready>
void Await(Ready ready, std::atomic<bool>& asleep, std::mutex& mutex,
           std::condition_variable& wake) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int spins = 0; !ready(); ++spins) {
    Relax();
    if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) {
      std::unique_lock lock(mutex);
      asleep.store(true);
      wake.wait(lock, ready);
      asleep.store(false);
      return;
    }
  }
}

// Wakes the other side if it sleeps. Its `asleep` is set before it looks
// at the count a last time and the count is changed before `asleep` is
// read here (both in one order, sequentially consistent), so either it
// sees the count or it is woken.
void Wake(std::atomic<bool>& asleep, std::mutex& mutex, std::condition_variable& wake) {
  if (!asleep.load()) return;
  std::lock_guard lock(mutex);
  wake.notify_one();
}

// A row into a batch. The batch's cache lines were last read by the writer's
// thread, and ordinary stores would each wait to take a line back from that
// thread's cache; streaming stores do not (the batch is then fenced before
// it is handed on).
void CopyRow(console::Cell* to, const console::Cell* from) {
#if defined(__SSE2__)
  static_assert(kColumns * sizeof(console::Cell) % 16 == 0);
  auto* out = reinterpret_cast<__m128i*>(to);
  const auto* in = reinterpret_cast<const __m128i*>(from);
  for (std::size_t k = 0; k < kColumns * sizeof(console::Cell) / 16; ++k)
    _mm_stream_si128(out + k, _mm_loadu_si128(in + k));
#else
  std::copy_n(from, kColumns, to);
#endif
}

void FenceBatch() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

RowPipe::RowPipe(Writer& writer, bool may_thread)
    : writer_(writer), threaded_(may_thread && MayRunTwo()) {
  filling_ = &batches_[0];
  if (threaded_) filling_->cells.resize(std::size_t{kBatchRows} * kColumns);
}

RowPipe::~RowPipe() { Stop(); }

void RowPipe::Row(const console::Cell* cells) {
  ++rows_;
  if (!threaded_) {
    writer_.Row(cells);
    return;
  }
  CopyRow(filling_->cells.data() + std::size_t(filling_rows_) * kColumns, cells);
  if (++filling_rows_ == kBatchRows) HandOn();
}

void RowPipe::HandOn() {
  if (!thread_.joinable() && !Begin()) {
    // No thread to be had: this batch and every later row are written here.
    threaded_ = false;
    WriteInline();
    return;
  }
  filling_->rows = filling_rows_;
  FenceBatch();
  const std::uint64_t handed = handed_.load() + 1;
  handed_.store(handed);
  Wake(thread_asleep_, mutex_, wake_);
  // The next batch to fill is one the thread is done with.
  Await([&] { return handed - written_.load() < kBatches; }, caller_asleep_, mutex_, done_);
  filling_ = &batches_[handed % kBatches];
  filling_rows_ = 0;
}

bool RowPipe::Begin() {
  for (Batch& batch : batches_) batch.cells.resize(std::size_t{kBatchRows} * kColumns);
  // The thread takes no signals: they reach the interpreter's thread, whose
  // handlers remove the output's temporary file, and which changes the
  // list of such files only with signals blocked.
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  bool begun = true;
  try {
    thread_ = std::thread(&RowPipe::Work, this);
  } catch (...) {
    begun = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return begun;
}

void RowPipe::Work() {
  for (std::uint64_t next = 0;; ++next) {
    Await([&] { return handed_.load() > next || stop_.load(); }, thread_asleep_, mutex_, wake_);
    if (handed_.load() == next) return;
    Batch& batch = batches_[next % kBatches];
    // After a failure, or once stopped, the batches are only let go.
    if (!failure_ && !stop_.load()) {
      try {
        for (int r = 0; r < batch.rows; ++r)
          writer_.Row(batch.cells.data() + std::size_t(r) * kColumns);
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    written_.store(next + 1);
    Wake(caller_asleep_, mutex_, done_);
  }
}

void RowPipe::WriteInline() {
  const int rows = std::exchange(filling_rows_, 0);
  for (int r = 0; r < rows; ++r) writer_.Row(filling_->cells.data() + std::size_t(r) * kColumns);
}

void RowPipe::Drain() {
  if (thread_.joinable()) {
    const std::uint64_t handed = handed_.load();
    Await([&] { return written_.load() == handed; }, caller_asleep_, mutex_, done_);
    if (failure_) {
      filling_rows_ = 0;
      std::rethrow_exception(std::exchange(failure_, nullptr));
    }
  }
  WriteInline();
}

void RowPipe::Stop() {
  filling_rows_ = 0;
  if (!thread_.joinable()) return;
  stop_.store(true);
  Wake(thread_asleep_, mutex_, wake_);
  thread_.join();
}

void RowPipe::Restart() {
  Drain();
  writer_.Restart();
  rows_ = 0;
}

void RowPipe::Finish() {
  Drain();
  writer_.Finish();
}

}  // namespace msgrender
