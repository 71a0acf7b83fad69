// The rows a rendering hands to its writer's thread: every row whole and in
// order, restarts and the finish where they were given, on the caller's
// thread when it must or can only run there; a failure on the writer's
// thread is thrown on the caller's, and a stop ends it at once.
#include "msgrender/row_pipe.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using console::Cell;
using console::kColumns;
using msgrender::RowPipe;

constexpr int kBatch = RowPipe::kBatchRows;
constexpr int kInFlight = kBatch * static_cast<int>(RowPipe::kBatches);

// A row that says which one it is in every cell.
std::array<Cell, kColumns> NumberedRow(int n) {
  std::array<Cell, kColumns> row;
  for (int c = 0; c < kColumns; ++c)
    row[static_cast<std::size_t>(c)] =
        Cell{static_cast<std::uint8_t>(n + c), static_cast<std::uint8_t>((n >> 8) ^ c)};
  return row;
}

// Everything a writer is given, as text, and the threads it was given on.
class Recorder final : public msgrender::Writer {
 public:
  void Row(const Cell* cells) override {
    if (rows_ == throw_at) throw std::runtime_error("the disk is full");
    events.push_back("row " +
                     std::string(reinterpret_cast<const char*>(cells), kColumns * sizeof(Cell)));
    threads.push_back(std::this_thread::get_id());
    ++rows_;
  }
  void Restart() override {
    events.push_back("restart");
    rows_ = 0;
  }
  void Finish() override { events.push_back("finish"); }
  long long rows() const override { return rows_; }

  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  long long throw_at = -1;

 private:
  long long rows_ = 0;
};

// A script of rows and restarts: n > 0 gives n rows, 0 a restart.
void Play(msgrender::Writer& w, const std::vector<int>& script) {
  int n = 0;
  for (int step : script) {
    if (step == 0) {
      w.Restart();
      EXPECT_EQ(w.rows(), 0);
      continue;
    }
    const long long before = w.rows();
    for (int i = 0; i < step; ++i) w.Row(NumberedRow(n++).data());
    EXPECT_EQ(w.rows(), before + step);
  }
  w.Finish();
}

bool AllOn(const std::vector<std::thread::id>& threads, std::thread::id id) {
  for (std::thread::id t : threads)
    if (t != id) return false;
  return true;
}

TEST(RowPipe, EveryRowInOrderWithRestartsWhereGiven) {
  struct Case {
    const char* name;
    std::vector<int> script;
  };
  const Case cases[] = {
      {"fewer rows than a batch", {10}},
      {"one batch exactly", {kBatch}},
      {"more than the batches in flight", {3 * kInFlight + 17}},
      {"restarts inside and between batches",
       {kBatch + 5, 0, 3, 0, 0, 5 * kBatch, 0, kInFlight, 1}},
      {"nothing at all", {}},
  };
  for (const Case& c : cases) {
    Recorder direct;
    Play(direct, c.script);
    for (bool may_thread : {false, true}) {
      Recorder piped;
      {
        RowPipe pipe(piped, may_thread);
        Play(pipe, c.script);
      }
      EXPECT_TRUE(piped.events == direct.events)
          << c.name << (may_thread ? " (threaded)" : " (this thread)");
      if (!may_thread) {
        EXPECT_TRUE(AllOn(piped.threads, std::this_thread::get_id())) << c.name;
      }
    }
  }
}

TEST(RowPipe, ALongRenderingIsWrittenOnAnotherThreadOnlyWhereTwoCanRun) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const std::vector<int> script = {4 * kInFlight};
  {
    Recorder r;
    RowPipe pipe(r, true);
    Play(pipe, script);
    if (CPU_COUNT(&all) > 1) {
      EXPECT_FALSE(AllOn(r.threads, std::this_thread::get_id()));
    }
  }
  // One processor: no second thread, every row written here.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  Recorder r;
  {
    RowPipe pipe(r, true);
    Play(pipe, script);
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(r.threads.size(), static_cast<std::size_t>(4 * kInFlight));
  EXPECT_TRUE(AllOn(r.threads, std::this_thread::get_id()));
}

TEST(RowPipe, AFailureOnTheWritersThreadIsThrownToTheCaller) {
  Recorder r;
  r.throw_at = 2 * kBatch + 3;
  RowPipe pipe(r, true);
  for (int i = 0; i < 3 * kInFlight; ++i) pipe.Row(NumberedRow(i).data());
  try {
    pipe.Finish();
    FAIL() << "the writer's failure was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the disk is full");
  }
  // The rows before the failing one were written, in order, and no later one.
  ASSERT_EQ(r.events.size(), static_cast<std::size_t>(r.throw_at));
  for (int i = 0; i < r.throw_at; ++i) {
    const std::array<Cell, kColumns> row = NumberedRow(i);
    EXPECT_EQ(
        r.events[static_cast<std::size_t>(i)],
        "row " + std::string(reinterpret_cast<const char*>(row.data()), kColumns * sizeof(Cell)));
  }
}

TEST(RowPipe, AStopEndsTheThreadAndDropsWhatIsLeft) {
  Recorder r;
  {
    RowPipe pipe(r, true);
    for (int i = 0; i < 3 * kInFlight + 5; ++i) pipe.Row(NumberedRow(i).data());
    pipe.Stop();
    const std::size_t written = r.events.size();
    // Nothing reaches the writer after the stop, however the pipe ends.
    pipe.Stop();
    EXPECT_EQ(r.events.size(), written);
  }
  EXPECT_LT(r.events.size(), static_cast<std::size_t>(3 * kInFlight + 5));
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const std::array<Cell, kColumns> row = NumberedRow(static_cast<int>(i));
    EXPECT_EQ(r.events[i], "row " + std::string(reinterpret_cast<const char*>(row.data()),
                                                kColumns * sizeof(Cell)));
  }
}

}  // namespace
