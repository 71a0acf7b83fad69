// The exhaustive check, run by hand (not part of ctest's default run): for
// every count from 0 to 2147483647 the fast conversion equals the
// step-by-step reference and converting back gives the count again. Splits
// the range over all hardware threads; prints the first mismatch of each
// thread and the wall time. Exit code 0 when every count passed.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "datetime/civil.h"
#include "datetime/reference.h"

namespace {

std::atomic<std::uint64_t> g_failures{0};

void CheckRange(std::int64_t first, std::int64_t last) {
  datetime::reference::MonthTable table = datetime::reference::InitialMonthDays();
  bool reported = false;
  for (std::int64_t wide = first; wide <= last; ++wide) {
    const auto s = static_cast<std::int32_t>(wide);
    const datetime::DateTimeRec fast = datetime::civil::DateFromSeconds(s);
    datetime::DateTimeRec ref;
    datetime::reference::SecondsToDateTime(s, ref, table);
    const bool same = fast == ref && table[1] == datetime::civil::FebruaryFor(fast.year) &&
                      datetime::civil::SecondsFromDate(fast) == s &&
                      datetime::reference::DateTimeToSeconds(fast, table) == s;
    if (!same) {
      g_failures.fetch_add(1, std::memory_order_relaxed);
      if (!reported) {
        std::printf("mismatch at %" PRId32
                    ": fast %u-%u-%u %u:%u:%u w%u, reference %u-%u-%u %u:%u:%u w%u\n",
                    s, fast.year, fast.month, fast.day, fast.hour, fast.minute, fast.second,
                    fast.day_of_week, ref.year, ref.month, ref.day, ref.hour, ref.minute,
                    ref.second, ref.day_of_week);
        reported = true;
      }
    }
  }
}

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 4;
  const std::int64_t total = std::int64_t{2147483647} + 1;
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) {
    const std::int64_t first = total * i / threads;
    const std::int64_t last = total * (i + 1) / threads - 1;
    pool.emplace_back(CheckRange, first, last);
  }
  for (std::thread& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t failures = g_failures.load();
  std::printf("checked 0..2147483647 on %u threads in %.1f s: %" PRIu64 " mismatches\n", threads,
              seconds, failures);
  return failures == 0 ? 0 : 1;
}
