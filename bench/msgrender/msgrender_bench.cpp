// msgrender run as a program: a 10 MiB display file of coloured lines with
// macro codes, and the sample board's display files, rendered to each
// format; PNG images beside ansilove drawing our own ANSI output of the
// same file (a 10 MiB file is too tall an image for either, so the PNG rows
// use a file of 2,000 lines).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/run_quiet.h"

namespace {

// Times whole program runs, process start and file access included, over files in one temporary
// directory. The first benchmark to ask for that directory builds it: the inputs are written, the
// sample files generated, and the ANSI versions for ansilove rendered, all before any timed loop.
// Later benchmarks share it, and it is removed when the static object is destroyed at program
// exit. Every child gets exactly the environment below and inherits nothing else.
const std::vector<std::string> kEnv = {"SYSOPKIT_CLOCK=2000-01-01 00:00:00", "PATH=/usr/bin:/bin"};

struct Scratch {
  std::string dir;
  Scratch() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char name[] = "/tmp/bench_msgrender.XXXXXX";
    dir = ::mkdtemp(name);
    std::string line =
        "`1EWelcome |07to the board, ~UF! `0AToday: plain text to fill the row out.\r\n";
    // Whole lines are added until 10 MiB is reached, so the file runs over by less than one line
    // and never ends inside a colour or macro code.
    std::string big;
    while (big.size() < 10u * 1024 * 1024) big += line;
    Write("big.msg", big);
    std::string tall;
    for (int i = 0; i < 2000; ++i) tall += line;
    Write("tall.msg", tall);
    // Has to come before the welcome.ans step, which reads the welcome.msg that this run supplies.
    benchsupport::RunQuiet(dir, {MKSAMPLE, dir}, kEnv);
    benchsupport::RunQuiet(dir, {MSGRENDER, "--format=ansi", "-o", "tall.ans", "tall.msg"}, kEnv);
    benchsupport::RunQuiet(dir, {MSGRENDER, "--format=ansi", "-o", "welcome.ans", "welcome.msg"},
                           kEnv);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are flushed before
    // another program opens the file.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  std::size_t Size(const std::string& name) const {
    return std::filesystem::file_size(dir + "/" + name);
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

void Render(benchmark::State& state, const char* format, const char* file) {
  Scratch& s = TheScratch();
  const std::string out = std::string("out.") + format;
  for (auto _ : state) {
    benchsupport::RunQuiet(s.dir, {MSGRENDER, std::string("--format=") + format, "-o", out, file},
                           kEnv);
  }
  // Throughput counts input bytes, not output, so the formats can be compared on the same file.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.Size(file)));
}

void Ansilove(benchmark::State& state, const char* ans) {
  Scratch& s = TheScratch();
  const std::string tool = "/usr/bin/ansilove";
  // Checked first because RunQuiet throws when the program cannot be started; this way only the
  // ansilove rows are skipped and the others still run.
  if (::access(tool.c_str(), X_OK) != 0) {
    state.SkipWithError("ansilove is not installed");
    return;
  }
  for (auto _ : state) benchsupport::RunQuiet(s.dir, {tool, "-q", ans, "-o", "theirs.png"}, kEnv);
}

// The work is done in a child process, which this process's CPU time does not cover, so these rows
// are measured by wall clock.
BENCHMARK_CAPTURE(Render, ansi_10MiB, "ansi", "big.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Render, utf8_10MiB, "utf8", "big.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Render, html_10MiB, "html", "big.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Render, ansi_welcome, "ansi", "welcome.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Render, utf8_welcome, "utf8", "welcome.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Render, html_welcome, "html", "welcome.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Render, png_welcome, "png", "welcome.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ansilove, welcome, "welcome.ans")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Render, png_2000_lines, "png", "tall.msg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ansilove, tall_2000_lines, "tall.ans")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
