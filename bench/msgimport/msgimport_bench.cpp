// msgimport run as a program on 10 MiB of ANSI art (rows of shaded blocks
// and letters in changing colours, with cursor moves), beside
// `iconv -f CP437 -t UTF-8` of the same file, the floor a byte-for-byte
// conversion of that much text costs; both to /dev/null and to a file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/run_quiet.h"

namespace {

const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin"};
constexpr const char* kIconv = "/usr/bin/iconv";

// Art as an editor saves it: SGR changes every few cells, a cursor move now
// and then, rows of 78 columns ended by CR LF.
std::string Art(std::size_t size) {
  static constexpr char kGlyphs[] = "\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE\xC4\xCD\xB3\xBA abcdefg.,:";
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::string art;
  art.reserve(size + 256);
  while (art.size() < size) {
    for (int column = 0; column < 78;) {
      const std::uint32_t k = next(100);
      if (k < 15) {
        art += "\x1b[" + std::to_string(next(2)) + ";" + std::to_string(30 + next(8)) + ";" +
               std::to_string(40 + next(8)) + "m";
      } else if (k < 18) {
        const std::uint32_t n = 1 + next(4);
        art += "\x1b[" + std::to_string(n) + "C";
        column += static_cast<int>(n);
      } else {
        const std::uint32_t n = 1 + next(6);
        for (std::uint32_t i = 0; i < n; ++i) art += kGlyphs[next(sizeof kGlyphs - 1)];
        column += static_cast<int>(n);
      }
    }
    art += "\r\n";
  }
  return art;
}

struct Scratch {
  std::string dir;
  Scratch() {
    char name[] = "/tmp/bench_msgimport.XXXXXX";
    dir = ::mkdtemp(name);
    std::ofstream(dir + "/big.ans", std::ios::binary) << Art(10u * 1024 * 1024);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::int64_t Size() const {
    return static_cast<std::int64_t>(std::filesystem::file_size(dir + "/big.ans"));
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

void Run(benchmark::State& state, std::vector<std::string> argv) {
  Scratch& s = TheScratch();
  if (::access(argv[0].c_str(), X_OK) != 0) {
    state.SkipWithError("a program of the run is not installed");
    return;
  }
  for (auto _ : state) benchsupport::RunQuiet(s.dir, argv, kEnv);
  state.SetBytesProcessed(state.iterations() * s.Size());
}

void Import(benchmark::State& state) { Run(state, {MSGIMPORT, "-q", "-o", "-", "big.ans"}); }
void Iconv(benchmark::State& state) {
  Run(state, {kIconv, "-f", "CP437", "-t", "UTF-8", "big.ans"});
}
void ImportToFile(benchmark::State& state) {
  Run(state, {MSGIMPORT, "-q", "-o", "big.msg", "big.ans"});
}
void IconvToFile(benchmark::State& state) {
  Run(state, {kIconv, "-f", "CP437", "-t", "UTF-8", "-o", "big.txt", "big.ans"});
}

BENCHMARK(Import)->Name("msgimport_10MiB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Iconv)->Name("iconv_10MiB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportToFile)
    ->Name("msgimport_10MiB_to_file")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(IconvToFile)->Name("iconv_10MiB_to_file")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
