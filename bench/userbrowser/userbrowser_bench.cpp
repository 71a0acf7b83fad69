// The counting pass over a full users.dat (32767 records, 22.7 MB) beside
// its floor, `cat users.dat > /dev/null`. CountUsers runs in process; the
// whole program (`userview` showing the summary and quitting) and the floor
// run as programs. The file is written once, in a scratch directory, and is
// in the page cache for every run, as it is on a board that uses it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/run_quiet.h"
#include "userbrowser/userbrowser.h"

namespace {

constexpr int kRecords = 32767;

class Board {
 public:
  Board() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/userview-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::string bytes(static_cast<std::size_t>(kRecords) * userbrowser::kUserRecSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 31u + 7u) & 0xFFu);
    for (std::size_t n = 0; n < kRecords; ++n)
      bytes[n * userbrowser::kUserRecSize + userbrowser::kSexOffset] = n % 3 ? 'M' : 'F';
    int fd = ::open((path_ + "/users.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0)
      throw std::runtime_error("cannot write users.dat");
  }
  ~Board() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const Board& TheBoard() {
  static Board board;
  return board;
}

void BM_CountUsers(benchmark::State& state) {
  const std::string dir = TheBoard().path();
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  userbrowser::UserViewState users;
  for (auto _ : state) {
    userbrowser::CountUsers(users);
    benchmark::DoNotOptimize(users.MaleUsers);
  }
  std::filesystem::current_path(old);
  if (users.TotalUsers != kRecords || users.MaleUsers != 21844) state.SkipWithError("wrong counts");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords *
                          static_cast<std::int64_t>(userbrowser::kUserRecSize));
}
BENCHMARK(BM_CountUsers)->Unit(benchmark::kMillisecond);

// The in-process floor: the same bytes read 128 KiB at a time and dropped.
void BM_ReadFloor(benchmark::State& state) {
  static std::array<char, 131072> buffer;
  const std::string path = TheBoard().path() + "/users.dat";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDWR);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
      benchmark::DoNotOptimize(buffer.data());
    ::close(fd);
  }
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

// The floor as a program: cat users.dat > /dev/null.
void BM_CatFloor(benchmark::State& state) {
  for (auto _ : state) benchsupport::RunQuiet(TheBoard().path(), {"/bin/cat", "users.dat"}, {});
  state.SetLabel("cat users.dat > /dev/null");
}
BENCHMARK(BM_CatFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program: menu, summary over the full file, quit.
void BM_UserviewSummary(benchmark::State& state) {
  for (auto _ : state)
    benchsupport::RunQuiet(TheBoard().path(), {USERVIEW},
                           {"SYSOPKIT_CONSOLE=headless", "SYSOPKIT_KEYS=A|Q"});
}
BENCHMARK(BM_UserviewSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
