// USERVIEW over any users.dat, with one key script that shows the summary,
// browses forward, toggles two flags of the second record (the first when
// there is only one) and saves them, steps on and back, toggles a flag
// without saving, and quits. A file with a partial record fails with 100
// and an empty one at the browser's first read, both left as they were;
// any other file ends with exactly that one flag byte changed, and the
// counts match the file's sex bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/inprocess.h"
#include "userbrowser/userbrowser.h"

namespace {

namespace ub = userbrowser;

constexpr const char* kKeys = "A|B|]|E|A|h|Q|Y|]|]|[|-[|E|C|{up}|Q|N|+|Q|Q";
constexpr std::uint8_t kSavedToggles = ub::UserLockedOut | ub::AlertSysopOnLogon;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::EnterWorkDir("userview", argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t records = size / ub::kUserRecSize;
  // The counts are 16-bit: the host's files hold at most 32767 records.
  if (records > 32767) return -1;
  const fuzzsupport::InputFiles board;
  fuzzsupport::WriteFile("users.dat", data, size);
  // The program's state, fresh for each input.
  static ub::UserViewState state;
  state = ub::UserViewState{};
  state.TotalUsers = state.MaleUsers = state.FemaleUsers = -1;
  const int code = fuzzsupport::RunProgram(kKeys, [] { ub::Run(state); });

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view after = fuzzsupport::ViewFile("users.dat");
  if (size % ub::kUserRecSize != 0 || size == 0) {
    FUZZ_CHECK(code == 100, "exit code %d for a file of %zu bytes", code, size);
    FUZZ_CHECK(after == input, "users.dat changed");
    return 0;
  }
  FUZZ_CHECK(code == 0, "exit code %d", code);
  std::size_t male = 0;
  for (std::size_t at = ub::kSexOffset; at < size; at += ub::kUserRecSize) male += data[at] == 'M';
  FUZZ_CHECK(state.TotalUsers == static_cast<std::int16_t>(records), "TotalUsers %d",
             state.TotalUsers);
  FUZZ_CHECK(state.MaleUsers == static_cast<std::int16_t>(male), "MaleUsers %d", state.MaleUsers);
  FUZZ_CHECK(state.MaleUsers + state.FemaleUsers == state.TotalUsers, "counts do not add up");
  FUZZ_CHECK(state.CurrentRecord >= 0 && state.CurrentRecord < state.TotalUsers, "record %d",
             state.CurrentRecord);
  // Kept from input to input, so the copy reuses its storage.
  static auto* expected_bytes = new std::string;
  std::string& expected = *expected_bytes;
  expected.assign(input);
  const std::size_t edited = records > 1 ? 1 : 0;
  expected[edited * ub::kUserRecSize + ub::kStatusFlagsOffset] ^= static_cast<char>(kSavedToggles);
  FUZZ_CHECK(after == expected, "users.dat differs from the input with the saved flags");
  return 0;
}
