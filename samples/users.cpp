// Sample users.dat: a few dozen accounts of both sexes with a spread of
// status flags (a locked-out user, deleted ones, trapped ones, alerts).
#include <string>

#include "files/record.h"
#include "samples/board.h"
#include "userbrowser/userrec.h"

namespace {

using namespace userbrowser;

// The longest name in bytes, handed to StoreText as it is, with nothing taken off for the field's
// width.
constexpr std::size_t kNameCapacity = 36;

// One row of the table below, holding just the values that vary between the sample accounts.
// MakeUser turns it into a full record; the name pointers refer to string literals, so nothing has
// to be freed.
struct User {
  const char* user_name;
  const char* real_name;
  char sex;
  // Holds the status bits combined with |, or a raw byte where a pattern is wanted: 0xFF sets all
  // eight bits, 0x55 bits 0, 2, 4 and 6, and 0xAA the other four.
  std::uint8_t flags;
};

// Sex bytes as the host writes them ('M', 'F'), plus a lower-case 'm' and a
// blank from old accounts, which count as female.
constexpr User kUsers[] = {
    {"Sysop", "Tom Baxter", 'M', AlertSysopOnLogon | SeparateSysopLog},
    {"Night Owl", "Margaret Hollis", 'F', 0},
    {"Pixel", "Ana Ferreira", 'F', TrappingActivity},
    {"Ghost Rider", "Dale Kowalski", 'M', UserLockedOut},
    {"Moonbeam", "Cheryl Okafor", 'F', 0},
    {"Iron Mike", "Michael Brandt", 'M', TrappingActivity | TrappingToSeparateFile},
    {"Static", "Rob Lindqvist", 'M', UserDeleted},
    {"Velvet", "Susan Marchetti", 'F', AutoChatTrapping | SeparateChatFile},
    {"Byte Bandit", "Kevin O'Neill", 'M', AlertSysopOnLogon},
    {"Lady Luck", "Patricia Nguyen", 'F', 0},
    {"Modem Max", "Max Hoffmann", 'M', 0},
    {"Wildfire", "Rachel Dubois", 'F', UserDeleted | UserLockedOut},
    {"The Wizard", "Gerald Stone", 'M', SeparateSysopLog},
    {"Cricket", "Emily Sorensen", 'F', 0},
    {"Dark Star", "Victor Alvarez", 'M', TrappingActivity | AutoChatTrapping},
    {"Sparrow", "Linda Park", 'F', AlertSysopOnLogon},
    {"Captain Crunch", "Walter Price", 'm', 0},
    {"Roadrunner", "Angela Bishop", 'F', 0},
    {"Deadbolt", "Frank Mueller", 'M', UserLockedOut | AlertSysopOnLogon},
    {"Blue Moon", "Karen Whitfield", 'F', SeparateChatFile},
    {"Hacksaw", "Jim Turner", 'M', 0xFF},
    {"Songbird", "Maria Rossi", 'F', 0},
    {"Zero Cool", "Daniel Cho", 'M', TrappingToSeparateFile},
    {"Tinker", "Beth Lawson", ' ', 0},
    {"Overdrive", "Scott Reyes", 'M', 0},
    {"Starlight", "Helen Fischer", 'F', UserDeleted},
    {"Phreak", "Tony Russo", 'M', TrappingActivity | TrappingToSeparateFile | SeparateSysopLog},
    {"Juniper", "Nora Kaplan", 'F', 0},
    {"Lone Wolf", "Carl Jensen", 'M', 0},
    {"Firefly", "Gwen Adams", 'F', AutoChatTrapping},
    {"Mainframe", "Harold Vance", 'M', 0x55},
    {"Echo", "Iris Moreau", 'F', 0xAA},
    {"Turbo", "Luis Ortega", 'M', 0},
    {"Quicksilver", "Diane Hughes", 'F', 0},
    {"Old Timer", "Bernard Walsh", 'M', UserDeleted | UserLockedOut},
    {"New User", "Sam Patel", 'M', 0},
    {"Bit Bucket", "Ray Dawson", 'M', TrappingActivity},
};

// Fields that User does not have stay zero from the initialiser, so an account differs from the
// next only in names, sex and flags.
UserRec MakeUser(const User& u) {
  UserRec rec{};
  files::StoreText(rec, kUserNameOffset, kNameCapacity, u.user_name);
  files::StoreText(rec, kRealNameOffset, kNameCapacity, u.real_name);
  // Stored unchanged, so the lower-case and blank sex bytes reach the file as the table has them.
  rec[kSexOffset] = static_cast<std::uint8_t>(u.sex);
  rec[kStatusFlagsOffset] = u.flags;
  return rec;
}

void WriteUsers(const std::string& dir) {
  std::string bytes;
  // Table order is file order, which makes Sysop the first record; a new row is best added at the
  // end, since one put in earlier moves those after it. Deleted users are written like the others:
  // only their flag marks them.
  for (const User& u : kUsers) {
    UserRec rec = MakeUser(u);
    bytes.append(rec.begin(), rec.end());
  }
  samples::WriteBytes(dir, "users.dat", bytes);
}

}  // namespace

SAMPLE_WRITER("users.dat", WriteUsers);
