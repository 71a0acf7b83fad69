// SMPACK over any shortmsg.dat, answering Y: a file of whole entries ends
// with the kept entries in order and the note (the old file as shortmsg.bak
// when anything was removed), a trailing partial entry fails with 100
// leaving shortmsg.dat as it was, and no live entry is ever lost.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/record.h"
#include "fuzz/support/inprocess.h"
#include "shortmsgpack/shortmsgpack.h"

namespace {

using shortmsgpack::kShortMsgRecSize;

constexpr std::int32_t kClockSeconds = 946684800;  // the fixed clock below

std::string Note(std::size_t removed) {
  shortmsgpack::ShortMsgRec rec{};
  shortmsgpack::MakeNote(rec, std::to_string(removed), kClockSeconds);
  return std::string(rec.begin(), rec.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("SYSOPKIT_CLOCK", "2000-01-01 00:00:00", 1);
  fuzzsupport::EnterWorkDir("smpack", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs of up to 32767 entries keep the counts in range.
  if (size / kShortMsgRecSize > 32767) return -1;
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile("shortmsg.dat", data, size);
  const int code = fuzzsupport::RunProgram("Y", [] { shortmsgpack::Run(); });

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t whole = size - size % kShortMsgRecSize;
  std::string kept;
  std::size_t removed = 0;
  for (std::size_t at = 0; at < whole; at += kShortMsgRecSize) {
    if (files::LoadU32(data + at) != 0) {
      kept.append(input, at, kShortMsgRecSize);
    } else {
      ++removed;
    }
  }
  const std::string_view dat = fuzzsupport::ViewFile("shortmsg.dat");
  const std::string_view bak = fuzzsupport::ViewFile("shortmsg.bak");
  const std::string_view packed = fuzzsupport::ViewFile("shortmsg.new");
  if (whole != size) {
    FUZZ_CHECK(code == 100, "exit code %d for a partial entry", code);
    FUZZ_CHECK(dat == input, "shortmsg.dat changed");
    FUZZ_CHECK(packed == kept, "shortmsg.new does not hold the kept entries");
    FUZZ_CHECK(bak == "<missing>", "a backup was made");
    return 0;
  }
  FUZZ_CHECK(code == 0, "exit code %d", code);
  FUZZ_CHECK(packed == "<missing>", "shortmsg.new left behind");
  if (removed == 0) {
    FUZZ_CHECK(dat == std::string(input) + Note(0), "not the old file and the note");
    FUZZ_CHECK(bak == "<missing>", "a backup was made");
  } else {
    FUZZ_CHECK(dat == kept + Note(removed), "not the kept entries and the note");
    FUZZ_CHECK(bak == input, "backup is not the old file");
  }
  return 0;
}
