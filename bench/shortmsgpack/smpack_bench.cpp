// SMPACK on a full shortmsg.dat (32767 entries, every other one deleted),
// its locks and the check of the old file's tail included,
// beside its floor: the same file copied and made durable with
// `cp shortmsg.dat x && sync x`. Both run as programs in a scratch directory,
// the input written and flushed beforehand, outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/run_quiet.h"

namespace {

constexpr std::size_t kEntrySize = 165;
constexpr int kEntries = 32767;

std::string FullDataFile() {
  std::string bytes(kEntries * kEntrySize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 31u + 7u) & 0xFFu);
  for (std::size_t n = 0; n < kEntries; ++n) {
    const std::uint32_t recipient = n % 2 ? 0u : static_cast<std::uint32_t>(n + 1);
    for (std::size_t b = 0; b < 4; ++b)
      bytes[n * kEntrySize + b] = static_cast<char>(recipient >> (8 * b));
  }
  return bytes;
}

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/smpack-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const char* name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes the file and flushes it, so no run pays for the set-up's writes.
void WriteDurably(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0)
    throw std::runtime_error("cannot write " + path);
}

void BM_Smpack(benchmark::State& state) {
  const std::string data = FullDataFile();
  Scratch dir;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(dir / "shortmsg.bak");
    WriteDurably(dir / "shortmsg.dat", data);
    state.ResumeTiming();
    benchsupport::RunQuiet(dir.path(), {SMPACK}, {"SYSOPKIT_CONSOLE=headless", "SYSOPKIT_KEYS=Y"});
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}

void BM_CopyAndSyncFloor(benchmark::State& state) {
  const std::string data = FullDataFile();
  Scratch dir;
  WriteDurably(dir / "shortmsg.dat", data);
  const char* path = std::getenv("PATH");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(dir / "x");
    state.ResumeTiming();
    benchsupport::RunQuiet(dir.path(), {"/bin/sh", "-c", "cp shortmsg.dat x && sync x"},
                           {std::string("PATH=") + (path ? path : "/usr/bin:/bin")});
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}

}  // namespace

BENCHMARK(BM_Smpack)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndSyncFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
