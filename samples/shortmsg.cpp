// Sample shortmsg.dat: short messages for users, some deleted by the host
// (recipient 0), so SMPACK has entries to drop and entries to keep.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/record.h"
#include "samples/board.h"
#include "shortmsgpack/shortmsgpack.h"

namespace {

using shortmsgpack::ShortMsgRec;

ShortMsgRec Message(std::uint32_t recipient, std::string_view text, std::uint8_t flag,
                    std::int32_t stamp) {
  ShortMsgRec rec{};
  files::StoreU32(rec.data() + shortmsgpack::kRecipientOffset, recipient);
  files::StoreText(rec, shortmsgpack::kMessageTextOffset, shortmsgpack::kMessageTextCapacity, text);
  rec[shortmsgpack::kFlagByteOffset] = flag;
  files::StoreI32(rec.data() + shortmsgpack::kTimeStampOffset, stamp);
  return rec;
}

// A deleted entry keeps the text it had: the host only clears the recipient.
ShortMsgRec Deleted(std::string_view text, std::int32_t stamp) {
  return Message(0, text, 1, stamp);
}

void WriteShortMsg(const std::string& dir) {
  const ShortMsgRec messages[] = {
      Message(1, "Night Owl left you a message in the Sysop area.", 0, 836490600),
      Deleted("Pixel replied to your post in General.", 836431512),
      Message(12, "Your upload \"QWKTOOLS.ZIP\" was validated. Thanks!", 0, 836476200),
      Message(7, "Tom Baxter sent you 25 file points.", 2, 836380000),
      Deleted("Your time bank now holds 30 minutes.", 836300000),
      Deleted("Margaret Hollis voted on question A.", 836250000),
      Message(256, "Welcome to The Lantern Room! Please read bulletin 1.", 0, 836200000),
      Message(1, "Removed 3 from shortmsg.dat!!!", 0, 835900000),
      Deleted("Ana Ferreira is now a validated user.", 835800000),
      Message(65536, "A caller with a high user number: kept, not deleted.", 0, 835700000),
  };
  std::string bytes;
  for (const ShortMsgRec& rec : messages) bytes.append(rec.begin(), rec.end());
  samples::WriteBytes(dir, "shortmsg.dat", bytes);
}

}  // namespace

SAMPLE_WRITER("shortmsg.dat", WriteShortMsg);
