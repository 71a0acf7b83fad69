// users.dat access: the counting pass, the browser's file, and record reads
// and the status-flag write-back.
#include <algorithm>
#include <array>
#include <cstring>

#include "console/console.h"
#include "userbrowser/userbrowser.h"

namespace userbrowser {

files::File UserFile;
UserRec CurrentUser{};
std::int16_t TotalUsers = 0;
std::int16_t MaleUsers = 0;
std::int16_t FemaleUsers = 0;

namespace {

void Check(int code, std::string_view op) { console::Check(code, op, kUserFileName); }

// The counting pass reads many whole records at a time; the buffer is
// program-wide so that nothing is allocated during a run.
constexpr std::size_t kRecordsPerRead = 189;  // about 128 KiB
std::array<std::uint8_t, kUserRecSize * kRecordsPerRead> count_buffer;

}  // namespace

void CountUsers() {
  Check(UserFile.OpenReadWrite(kUserFileName), "open");
  std::int64_t size = 0;
  Check(UserFile.Size(&size), "read");
  std::int64_t whole = size / static_cast<std::int64_t>(kUserRecSize);
  // Counted in wide integers and narrowed once: the same result as adding 1
  // to each 16-bit count record by record.
  std::int64_t total = 0, male = 0;
  while (total < whole) {
    std::int64_t batch = std::min<std::int64_t>(whole - total, kRecordsPerRead);
    std::size_t bytes = static_cast<std::size_t>(batch) * kUserRecSize;
    Check(UserFile.Read(count_buffer.data(), bytes), "read");
    for (std::size_t at = kSexOffset; at < bytes; at += kUserRecSize)
      male += count_buffer[at] == kMale;
    std::memcpy(CurrentUser.data(), count_buffer.data() + bytes - kUserRecSize, kUserRecSize);
    total += batch;
  }
  // A trailing partial record: its read runs past the end of the file.
  if (size % static_cast<std::int64_t>(kUserRecSize) != 0)
    Check(UserFile.Read(CurrentUser.data(), kUserRecSize), "read");
  TotalUsers = static_cast<std::int16_t>(total);
  MaleUsers = static_cast<std::int16_t>(male);
  FemaleUsers = static_cast<std::int16_t>(total - male);
  Check(UserFile.Close(), "close");
}

void OpenUserFile() { Check(UserFile.OpenReadWrite(kUserFileName), "open"); }

void CloseUserFile() { Check(UserFile.Close(), "close"); }

void ReadUserRecord(std::int16_t n) {
  Check(UserFile.ReadRecord(n, CurrentUser.data(), kUserRecSize), "read");
}

void WriteUserRecord(std::int16_t n) {
  Check(UserFile.Seek(static_cast<std::int64_t>(n) * static_cast<std::int64_t>(kUserRecSize) +
                      static_cast<std::int64_t>(kStatusFlagsOffset)),
        "write");
  Check(UserFile.Write(CurrentUser.data() + kStatusFlagsOffset, 1), "write");
}

}  // namespace userbrowser
