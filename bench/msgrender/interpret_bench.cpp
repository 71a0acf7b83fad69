// msgrender's parts in process, on the 10 MiB display file of the program
// benchmark: the interpreter and the growing canvas with the rows dropped,
// the same with the ANSI writer on this thread and on the writer's thread
// (bytes made and thrown away), and each format's writer over the rows of
// one screen into a sink that keeps no bytes. What the whole program adds
// beside them is starting, reading the file and putting the result in
// place.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console.h"
#include "msgrender/formats.h"
#include "msgrender/program.h"
#include "msgrender/render_backend.h"
#include "msgrender/row_pipe.h"
#include "viewer/macrotable.h"
#include "viewer/viewer.h"

namespace {

class DroppedRows final : public msgrender::Writer {
 public:
  void Row(const console::Cell*) override { ++rows_; }
  void Restart() override { rows_ = 0; }
  void Finish() override {}
  long long rows() const override { return rows_; }

 private:
  long long rows_ = 0;
};

class NoBytes final : public msgrender::Sink {
 public:
  void Append(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  void Restart() override {}
};

struct File {
  std::string dir, path;
  File() {
    char name[] = "/tmp/bench_interpret.XXXXXX";
    dir = ::mkdtemp(name);
    path = dir + "/big.msg";
    const std::string line =
        "`1EWelcome |07to the board, ~UF! `0AToday: plain text to fill the row out.\r\n";
    std::string big;
    while (big.size() < 10u * 1024 * 1024) big += line;
    std::ofstream(path, std::ios::binary) << big;
    ::setenv("SYSOPKIT_CLOCK", "2000-01-01 00:00:00", 1);
  }
  ~File() { std::filesystem::remove_all(dir); }
};

File& TheFile() {
  static File file;
  return file;
}

// The macro table as msgrender sets it up: no configuration file.
void SetUp(viewer::ViewerState& viewer) {
  console::StartOn(msgrender::MakeRenderBackend(), console::kRows, false);
  viewer::InitMacroTable(viewer, TheFile().dir + "/msgshow.cfg");
}

enum class Rows { kDropped, kAnsiHere, kAnsiThroughPipe };

void Interpret(benchmark::State& state, Rows rows) {
  File& f = TheFile();
  viewer::ViewerState viewer;
  SetUp(viewer);
  NoBytes sink;
  msgrender::Options options;
  for (auto _ : state) {
    DroppedRows dropped;
    std::unique_ptr<msgrender::Writer> ansi =
        msgrender::MakeWriter(msgrender::Format::kAnsi, options, "big", sink, false);
    msgrender::Writer& writer = rows == Rows::kDropped ? dropped : *ansi;
    msgrender::RowPipe pipe(writer, rows == Rows::kAnsiThroughPipe);
    msgrender::Interpret(viewer, f.path, 0, false, pipe);
    pipe.Finish();
    benchmark::DoNotOptimize(pipe.rows());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(f.path)));
}

void Format(benchmark::State& state, msgrender::Format format) {
  File& f = TheFile();
  viewer::ViewerState viewer;
  SetUp(viewer);
  // One screen of the file's rows, written over and over.
  DroppedRows none;
  msgrender::Interpret(viewer, f.path, console::kRows, false, none);
  const console::Screen& screen = console::ScreenModel();
  NoBytes sink;
  msgrender::Options options;
  std::unique_ptr<msgrender::Writer> writer =
      msgrender::MakeWriter(format, options, "big", sink, false);
  for (auto _ : state) {
    for (int r = 1; r <= screen.rows(); ++r) writer->Row(&screen.at(1, r));
  }
  state.SetItemsProcessed(state.iterations() * screen.rows());
}

BENCHMARK_CAPTURE(Interpret, canvas_rows_dropped, Rows::kDropped)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Interpret, canvas_ansi_on_this_thread, Rows::kAnsiHere)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Interpret, canvas_ansi_on_the_writers_thread, Rows::kAnsiThroughPipe)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Format, ansi_rows, msgrender::Format::kAnsi);
BENCHMARK_CAPTURE(Format, utf8_rows, msgrender::Format::kUtf8);
BENCHMARK_CAPTURE(Format, html_rows, msgrender::Format::kHtml);

}  // namespace
