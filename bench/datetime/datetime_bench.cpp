// Time-stamp conversions beside the C library's gmtime_r and timegm on the
// same inputs: a fixed pseudo-random spread of counts over 1970-2038.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <vector>

#include "datetime/datetime.h"
#include "datetime/reference.h"

namespace {

// Times six conversions between second counts and calendar dates, three in each direction. One
// list of counts is the source for everything: the date records and the tm values are derived from
// it element by element, so index i stands for the same moment in all three lists. Each list is a
// function-local static, built on first use; the benchmarks fetch theirs ahead of the timed loop,
// so building it is not measured. The loops then cycle through the list by index.
constexpr std::size_t kInputs = 4096;

const std::vector<std::int32_t>& Counts() {
  static const std::vector<std::int32_t> counts = [] {
    std::vector<std::int32_t> v;
    // A xorshift generator needs a non-zero start, since zero would only ever yield zero. The
    // fixed seed gives every run the same inputs.
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < kInputs; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      // Clearing the top bit leaves 0 to 2147483647, so the cast to a signed 32-bit count never
      // turns negative.
      v.push_back(static_cast<std::int32_t>(x & 0x7fffffffu));
    }
    return v;
  }();
  return counts;
}

const std::vector<datetime::DateTimeRec>& Dates() {
  static const std::vector<datetime::DateTimeRec> dates = [] {
    std::vector<datetime::DateTimeRec> v;
    for (std::int32_t s : Counts()) {
      datetime::DateTimeRec dt;
      datetime::SecondsToDateTime(s, dt);
      v.push_back(dt);
    }
    return v;
  }();
  return dates;
}

const std::vector<tm>& Tms() {
  static const std::vector<tm> tms = [] {
    std::vector<tm> v;
    for (std::int32_t s : Counts()) {
      time_t t = s;
      tm out{};
      gmtime_r(&t, &out);
      v.push_back(out);
    }
    return v;
  }();
  return tms;
}

void BM_SecondsToDateTime(benchmark::State& state) {
  const auto& in = Counts();
  std::size_t i = 0;
  datetime::DateTimeRec dt;
  for (auto _ : state) {
    datetime::SecondsToDateTime(in[i], dt);
    benchmark::DoNotOptimize(dt);
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_SecondsToDateTime);

void BM_ReferenceSecondsToDateTime(benchmark::State& state) {
  const auto& in = Counts();
  std::size_t i = 0;
  datetime::DateTimeRec dt;
  // Made once before the loop, so its construction is not timed.
  datetime::reference::MonthTable table = datetime::reference::InitialMonthDays();
  for (auto _ : state) {
    datetime::reference::SecondsToDateTime(in[i], dt, table);
    benchmark::DoNotOptimize(dt);
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_ReferenceSecondsToDateTime);

void BM_gmtime_r(benchmark::State& state) {
  const auto& in = Counts();
  std::size_t i = 0;
  tm out{};
  for (auto _ : state) {
    time_t t = in[i];
    gmtime_r(&t, &out);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_gmtime_r);

void BM_DateTimeToSeconds(benchmark::State& state) {
  const auto& in = Dates();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(datetime::DateTimeToSeconds(in[i]));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_DateTimeToSeconds);

void BM_ReferenceDateTimeToSeconds(benchmark::State& state) {
  const auto& in = Dates();
  std::size_t i = 0;
  datetime::reference::MonthTable table = datetime::reference::InitialMonthDays();
  for (auto _ : state) {
    benchmark::DoNotOptimize(datetime::reference::DateTimeToSeconds(in[i], table));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_ReferenceDateTimeToSeconds);

// The C library's inverse of gmtime_r, for scale.
void BM_timegm(benchmark::State& state) {
  const auto& in = Tms();
  std::size_t i = 0;
  for (auto _ : state) {
    // timegm takes a non-const pointer and may normalise the fields, so each call gets its own
    // copy and the shared list stays as built. The copy is part of the time measured.
    tm t = in[i];
    benchmark::DoNotOptimize(timegm(&t));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_timegm);

}  // namespace
