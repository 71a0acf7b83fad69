// users.dat access: the counting pass, the browser's file, and record reads
// and the status-flag write-back.
#include <algorithm>
#include <array>

#include "console/console.h"
#include "userbrowser/userbrowser.h"

namespace userbrowser {

files::File UserFile;
UserRec CurrentUser{};
std::uint8_t LoadedFlags = 0;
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
    total += batch;
  }
  // A trailing partial record: its read runs past the end of the file.
  if (size % static_cast<std::int64_t>(kUserRecSize) != 0)
    Check(UserFile.Read(count_buffer.data(), kUserRecSize), "read");
  TotalUsers = static_cast<std::int16_t>(total);
  MaleUsers = static_cast<std::int16_t>(male);
  FemaleUsers = static_cast<std::int16_t>(total - male);
  Check(UserFile.Close(), "close");
}

void OpenUserFile() { Check(UserFile.OpenReadWrite(kUserFileName), "open"); }

void CloseUserFile() { Check(UserFile.Close(), "close"); }

void ReadUserRecord(std::int16_t n) {
  Check(UserFile.ReadRecord(n, CurrentUser.data(), kUserRecSize), "read");
  LoadedFlags = StatusFlags(CurrentUser);
}

std::uint8_t ChangeStatusFlags(std::int16_t n, std::uint8_t set, std::uint8_t clear,
                               std::uint8_t flip) {
  const std::int64_t record_at = static_cast<std::int64_t>(n) * std::int64_t{kUserRecSize};
  const std::int64_t flags_at = record_at + std::int64_t{kStatusFlagsOffset};
  Check(UserFile.Lock(flags_at, kStatusFlagsWidth, files::File::LockKind::kExclusive), "lock");
  // The record must still be there whole: writing into a shortened file
  // would leave a hole and a partial record.
  std::int64_t size = 0;
  Check(UserFile.Size(&size), "read");
  if (size < record_at + std::int64_t{kUserRecSize}) Check(files::kDiskReadError, "read");
  std::uint8_t flags = 0;
  Check(UserFile.Seek(flags_at), "read");
  Check(UserFile.Read(&flags, 1), "read");
  flags = static_cast<std::uint8_t>(((flags | set) & ~clear) ^ flip);
  Check(UserFile.Seek(flags_at), "write");
  Check(UserFile.Write(&flags, 1), "write");
  // On disk before the browser shows the record as saved.
  Check(UserFile.DataSync(), "flush");
  Check(UserFile.Unlock(flags_at, kStatusFlagsWidth), "write");
  return flags;
}

void WriteUserRecord(std::int16_t n) {
  const std::uint8_t flags =
      ChangeStatusFlags(n, 0, 0, static_cast<std::uint8_t>(StatusFlags(CurrentUser) ^ LoadedFlags));
  CurrentUser[kStatusFlagsOffset] = flags;
  LoadedFlags = flags;
}

}  // namespace userbrowser
