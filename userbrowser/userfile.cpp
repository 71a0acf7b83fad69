// users.dat access: the counting pass, the browser's file, and record reads
// and the status-flag write-back.
#include <algorithm>
#include <array>

#include "console/console.h"
#include "userbrowser/userbrowser.h"

namespace userbrowser {

namespace {

void Check(int code, std::string_view op) { console::Check(code, op, kUserFileName); }

// The counting pass reads many whole records at a time; the buffer is
// program-wide so that nothing is allocated during a run.
constexpr std::size_t kRecordsPerRead = 189;  // about 128 KiB
std::array<std::uint8_t, kUserRecSize * kRecordsPerRead> count_buffer;

}  // namespace

void CountUsers(UserViewState& s) {
  Check(s.UserFile.OpenReadWrite(kUserFileName), "open");
  std::int64_t size = 0;
  Check(s.UserFile.Size(&size), "read");
  std::int64_t whole = size / static_cast<std::int64_t>(kUserRecSize);
  // Counted in wide integers and narrowed once: the same result as adding 1
  // to each 16-bit count record by record.
  std::int64_t total = 0, male = 0;
  while (total < whole) {
    std::int64_t batch = std::min<std::int64_t>(whole - total, kRecordsPerRead);
    std::size_t bytes = static_cast<std::size_t>(batch) * kUserRecSize;
    Check(s.UserFile.Read(count_buffer.data(), bytes), "read");
    for (std::size_t at = kSexOffset; at < bytes; at += kUserRecSize)
      male += count_buffer[at] == kMale;
    total += batch;
  }
  // A trailing partial record: its read runs past the end of the file.
  if (size % static_cast<std::int64_t>(kUserRecSize) != 0)
    Check(s.UserFile.Read(count_buffer.data(), kUserRecSize), "read");
  s.TotalUsers = static_cast<std::int16_t>(total);
  s.MaleUsers = static_cast<std::int16_t>(male);
  s.FemaleUsers = static_cast<std::int16_t>(total - male);
  Check(s.UserFile.Close(), "close");
}

void OpenUserFile(UserViewState& s) { Check(s.UserFile.OpenReadWrite(kUserFileName), "open"); }

void CloseUserFile(UserViewState& s) { Check(s.UserFile.Close(), "close"); }

void ReadUserRecord(UserViewState& s, std::int16_t n) {
  Check(s.UserFile.ReadRecord(n, s.CurrentUser.data(), kUserRecSize), "read");
  s.LoadedFlags = StatusFlags(s.CurrentUser);
}

std::uint8_t ChangeStatusFlags(UserViewState& s, std::int16_t n, std::uint8_t set,
                               std::uint8_t clear, std::uint8_t flip) {
  const std::int64_t record_at = static_cast<std::int64_t>(n) * std::int64_t{kUserRecSize};
  const std::int64_t flags_at = record_at + std::int64_t{kStatusFlagsOffset};
  Check(s.UserFile.Lock(flags_at, kStatusFlagsWidth, files::File::LockKind::kExclusive), "lock");
  // The record must still be there whole: writing into a shortened file
  // would leave a hole and a partial record.
  std::int64_t size = 0;
  Check(s.UserFile.Size(&size), "read");
  if (size < record_at + std::int64_t{kUserRecSize}) Check(files::kDiskReadError, "read");
  std::uint8_t flags = 0;
  Check(s.UserFile.Seek(flags_at), "read");
  Check(s.UserFile.Read(&flags, 1), "read");
  flags = static_cast<std::uint8_t>(((flags | set) & ~clear) ^ flip);
  Check(s.UserFile.Seek(flags_at), "write");
  Check(s.UserFile.Write(&flags, 1), "write");
  // On disk before the browser shows the record as saved.
  Check(s.UserFile.DataSync(), "flush");
  Check(s.UserFile.Unlock(flags_at, kStatusFlagsWidth), "write");
  return flags;
}

void WriteUserRecord(UserViewState& s, std::int16_t n) {
  const std::uint8_t flags = ChangeStatusFlags(
      s, n, 0, 0, static_cast<std::uint8_t>(StatusFlags(s.CurrentUser) ^ s.LoadedFlags));
  s.CurrentUser[kStatusFlagsOffset] = flags;
  s.LoadedFlags = flags;
}

}  // namespace userbrowser
