// CALLBUL over any Laston.dat: the bulletin is built from the first record
// whatever its bytes hold, a short file fails with 100 and writes no
// bulletin, and Laston.dat itself is never changed.
#include <cstdint>
#include <string>
#include <string_view>

#include "datetime/datetime.h"
#include "files/record.h"
#include "fuzz/support/inprocess.h"
#include "lastcaller/lastcaller.h"

namespace {

constexpr const char* kBulletin = "laston.msg";

// A text field as the bulletin must show it: as many characters as the
// length byte says, running on past the field but never past the record.
std::string Text(const std::uint8_t* rec, std::size_t offset) {
  std::size_t len = rec[offset];
  if (len > lastcaller::kLastOnRecSize - offset - 1) len = lastcaller::kLastOnRecSize - offset - 1;
  return std::string(reinterpret_cast<const char*>(rec + offset + 1), len);
}

// The bulletin for a first record, built here from the record layout alone.
std::string ExpectedBulletin(const std::uint8_t* rec) {
  using namespace lastcaller;
  const std::string rule = "`0E=-------------------------------------------=\r\n";
  datetime::DateTimeRec dt;
  datetime::SecondsToDateTime(files::LoadI32(rec + kCallTimeOffset), dt);
  std::string b = rule;
  b += "`0F           Telegard's Last Caller      \r\n";
  b += "`0D The last caller was : `0F" + Text(rec, kUserNameOffset) + "\r\n";
  b += "`0E Caller #: `0F" + std::to_string(files::LoadI32(rec + kCallerNumberOffset)) +
       "`0E Real Name : `0D" + Text(rec, kRealNameOffset) + "\r\n";
  b += "`0C From: " + Text(rec, kLocationOffset) + "\r\n";
  b += "`0F\r\n";
  b += "`0BUser called on " + std::string(datetime::DayNames[dt.day_of_week]) + " " +
       std::string(datetime::MonthNames[dt.month]) + " " + std::to_string(dt.day) + ", " +
       std::to_string(dt.year) + ".\r\n";
  b += rule;
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::EnterWorkDir("callbul", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile("Laston.dat", data, size);
  lastcaller::LastCallerState state;
  const int code = fuzzsupport::RunProgram("", [&state] {
    state.BulletinName = "laston";
    lastcaller::ReadLastCaller(state);
    lastcaller::WriteBulletin(state);
    lastcaller::ShowClosingMessage(state);
  });

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(fuzzsupport::ViewFile("Laston.dat") == input, "Laston.dat was changed");
  const std::string_view bulletin = fuzzsupport::ViewFile(kBulletin);
  if (size < lastcaller::kLastOnRecSize) {
    FUZZ_CHECK(code == 100, "exit code %d for a file of %zu bytes", code, size);
    FUZZ_CHECK(bulletin == "<missing>", "a bulletin was written for a short file");
  } else {
    FUZZ_CHECK(code == 0, "exit code %d", code);
    FUZZ_CHECK(bulletin == ExpectedBulletin(data), "bulletin differs from the first record");
  }
  return 0;
}
