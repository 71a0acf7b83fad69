// Sample Laston.dat: the host's last callers, newest first; CALLBUL uses the first.
#include <string>

#include "files/record.h"
#include "lastcaller/lastcaller.h"
#include "samples/board.h"

namespace {

using lastcaller::LastOnRec;

// Each text is given its field's width less one as capacity, while the two numbers are stored
// through a pointer to their offset.
LastOnRec Caller(std::int32_t number, std::string_view real_name, std::string_view user_name,
                 std::string_view location, std::int32_t call_time) {
  LastOnRec rec{};
  files::StoreI32(rec.data() + lastcaller::kCallerNumberOffset, number);
  files::StoreText(rec, lastcaller::kRealNameOffset, lastcaller::kRealNameWidth - 1, real_name);
  files::StoreText(rec, lastcaller::kUserNameOffset, lastcaller::kUserNameWidth - 1, user_name);
  files::StoreText(rec, lastcaller::kLocationOffset, lastcaller::kLocationWidth - 1, location);
  files::StoreI32(rec.data() + lastcaller::kCallTimeOffset, call_time);
  return rec;
}

void WriteLaston(const std::string& dir) {
  // Nothing sorts these, so a new caller must be put in by hand at the right place. The second
  // call is 14400 seconds, or four hours, before the first; the third is from the evening before.
  const LastOnRec callers[] = {
      Caller(1842, "Margaret Hollis", "Night Owl", "Duluth, MN", 836490600),  // 1996-07-04 14:30
      Caller(1841, "Tom Baxter", "Sysop", "Home Base", 836476200),
      Caller(1840, "Ana Ferreira", "Pixel", "Porto, Portugal", 836431512),
  };
  std::string bytes;
  // Records follow each other with no header or separator.
  for (const LastOnRec& rec : callers) bytes.append(rec.begin(), rec.end());
  samples::WriteBytes(dir, "Laston.dat", bytes);
}

}  // namespace

SAMPLE_WRITER("Laston.dat", WriteLaston);
