// `sysopkit users`: the user list, one user, the summary counts, and the
// status-flag edit, over users.dat through USERVIEW's own record and file
// code.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "cli/commands.h"
#include "cli/input.h"
#include "cli/records.h"
#include "console/ascii.h"
#include "console/console.h"
#include "files/record.h"
#include "userbrowser/userbrowser.h"

namespace cli {
namespace {

using userbrowser::kUserFileName;
using userbrowser::kUserRecSize;
using userbrowser::UserRec;

// One record as read: a trailing partial record holds fewer bytes than a
// record, and only the fields that lie wholly inside them are known.
struct UserView {
  std::int64_t number = 0;  // as the browser counts: record 0 is user 1
  // Borrowed, not owned: it points into the read block or into a Found. Inside a ForEachUser
  // callback it holds only for that call, since the next read overwrites the block.
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  bool whole() const { return size == kUserRecSize; }
  // Carries the size really read, not kUserRecSize, so that a partial record's span ends where its
  // bytes do.
  std::span<const std::uint8_t> span() const { return {bytes, size}; }
  std::string_view user_name() const {
    return files::LoadText(span(), userbrowser::kUserNameOffset);
  }
  std::string_view real_name() const {
    return files::LoadText(span(), userbrowser::kRealNameOffset);
  }
  // A one-byte field at offset n needs at least n + 1 bytes, hence the strict comparison. The
  // getters sex and flags do not check this themselves, so callers ask has_sex or has_flags first.
  bool has_sex() const { return size > userbrowser::kSexOffset; }
  bool has_flags() const { return size > userbrowser::kStatusFlagsOffset; }
  std::uint8_t sex() const { return bytes[userbrowser::kSexOffset]; }
  std::uint8_t flags() const { return bytes[userbrowser::kStatusFlagsOffset]; }
};

// Every record of users.dat, in order.
template <class Each>
void ForEachUser(Each&& each) {
  constexpr std::size_t kPerRead = 189;  // about 128 KiB
  // The size is a multiple of the record size, as ForEachRecord requires. Being static, the block
  // takes no stack space.
  static std::array<std::uint8_t, kUserRecSize * kPerRead> block;
  ForEachRecord(kUserFileName, kUserRecSize, block,
                [&](std::int64_t number, const std::uint8_t* bytes, std::size_t size) {
                  each(UserView{number, bytes, size});
                });
}

// Names come in table order, joined by commas. A bit that the table does not name is passed over,
// so the numeric flags shown beside this text are the full value.
std::string FlagNames(std::uint8_t flags) {
  std::string names;
  for (const auto& f : userbrowser::kStatusFlagNames) {
    if (!(flags & f.flag)) continue;
    if (!names.empty()) names += ',';
    names += f.name;
  }
  return names.empty() ? "-" : names;
}

// A field beyond the end of a partial record is written as null rather than left out, so a script
// finds the same keys for each user; only the "-hex" members come and go with the text.
void AppendUserJson(std::string& out, const UserView& u) {
  out.push_back('{');
  AppendJsonNumberMember(out, "number", u.number, true);
  AppendJsonTextMember(out, "user-name", u.user_name());
  AppendJsonTextMember(out, "real-name", u.real_name());
  if (u.has_sex()) {
    // A named local, because the string_view below points at it and must stay valid through the
    // call.
    const char sex = static_cast<char>(u.sex());
    AppendJsonTextMember(out, "sex", std::string_view(&sex, 1));
    AppendJsonNumberMember(out, "sex-byte", u.sex());
    AppendJsonBoolMember(out, "male", userbrowser::kMale == u.sex());
  } else {
    out.append(",\"sex\":null,\"sex-byte\":null,\"male\":null");
  }
  if (u.has_flags()) {
    out.append(",\"flags\":{");
    bool first = true;
    for (const auto& f : userbrowser::kStatusFlagNames) {
      AppendJsonBoolMember(out, f.name, (u.flags() & f.flag) != 0, first);
      first = false;
    }
    out.push_back('}');
    // The whole byte as a number, including any bit that has no member in the "flags" object.
    AppendJsonNumberMember(out, "status-flags", u.flags());
  } else {
    out.append(",\"flags\":null,\"status-flags\":null");
  }
  AppendJsonBoolMember(out, "whole", u.whole());
  out.push_back('}');
}

// The order here must match CsvRow. Both walk kStatusFlagNames for the flag columns, so a change
// to that table moves heading and value together.
std::vector<std::string> CsvHeader() {
  std::vector<std::string> h = {"number", "user-name", "real-name", "sex"};
  for (const auto& f : userbrowser::kStatusFlagNames) h.emplace_back(f.name);
  h.emplace_back("status-flags");
  h.emplace_back("whole");
  return h;
}

std::vector<std::string> CsvRow(const UserView& u) {
  std::vector<std::string> row = {std::to_string(u.number), Utf8(u.user_name()),
                                  Utf8(u.real_name())};
  // The zero is only a filler and is not written: the next line gives an empty field when the sex
  // byte is missing.
  const char sex = u.has_sex() ? static_cast<char>(u.sex()) : '\0';
  row.push_back(u.has_sex() ? Utf8(std::string_view(&sex, 1)) : "");
  // An empty field means the flag is unknown, which differs from "0", a flag that is known to be
  // off.
  for (const auto& f : userbrowser::kStatusFlagNames)
    row.push_back(u.has_flags() ? ((u.flags() & f.flag) ? "1" : "0") : "");
  row.push_back(u.has_flags() ? std::to_string(u.flags()) : "");
  row.push_back(u.whole() ? "yes" : "no");
  return row;
}

// The cell order is shared with kTextHeader and with ShowUser, which picks cells 0 to 5 by index;
// a new column has to be fitted into all three.
std::vector<Cell> TextRow(const UserView& u) {
  const char sex = u.has_sex() ? static_cast<char>(u.sex()) : ' ';
  return {NumberCell(u.number),
          TextCell(u.user_name()),
          TextCell(u.real_name()),
          TextCell(std::string_view(&sex, 1)),
          PlainCell(u.has_flags() ? std::to_string(u.flags()) : "", true),
          PlainCell(u.has_flags() ? FlagNames(u.flags()) : ""),
          PlainCell(u.whole() ? "" : "partial record")};
}

// One heading for each cell of TextRow. The last is empty because its column holds only the note
// on a partial record, and PrintTable cuts the trailing blanks of the other rows.
const std::vector<std::string> kTextHeader = {"#",     "User name", "Real name", "Sex",
                                              "Flags", "Set",       ""};

int ListUsers(Format format) {
  switch (format) {
    case Format::kJson: {
      Out::Put("{\"users\":[");
      bool first = true;
      // The comma goes before each user but the first, because the callback cannot know whether
      // another follows. With no users the array is still closed properly, holding only a line
      // end.
      ForEachUser([&](const UserView& u) {
        std::string& out = Out::Buffer();
        if (!first) out.push_back(',');
        first = false;
        out.append("\n");
        AppendUserJson(out, u);
        Out::MaybeFlush();
      });
      Out::Line("\n]}");
      return 0;
    }
    case Format::kCsv:
      PutCsvRow(CsvHeader());
      ForEachUser([](const UserView& u) { PutCsvRow(CsvRow(u)); });
      return 0;
    case Format::kText:
      // PrintTable runs this twice, and each run opens users.dat again and reads from the first
      // record, so no list of users is held in memory.
      PrintTable(kTextHeader, [](const auto& emit) {
        ForEachUser([&](const UserView& u) { emit(TextRow(u)); });
      });
      return 0;
  }
  return 0;
}

// A user given as a number (1 is the first record) or a name.
struct Found {
  std::int64_t number = 0;
  // Zeroed first, so the bytes after a partial record are zeros and not leftovers.
  UserRec rec{};
  std::size_t size = 0;
  // The view points into this object's own copy, so it must not outlive the Found.
  UserView view() const { return UserView{number, rec.data(), size}; }
};

// Letter case is ignored, so two users whose names differ only in case both match, and FindUser
// then asks for the number.
bool SameName(std::string_view a, std::string_view b) { return console::EqualNoCase(a, b); }

// Finds the one user `who` names; otherwise says why and gives the exit
// code in `*exit_code`.
std::optional<Found> FindUser(const std::string& who, int* exit_code) {
  std::int64_t wanted = 0;
  // A word made only of digits is taken as a number, so 007 means user 7, and a user whose name is
  // all digits can be reached by number alone.
  const bool numeric = !who.empty() && std::all_of(who.begin(), who.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  std::string name;
  if (numeric) {
    // Digits too many for 64 bits set ec, and 0 falls below the first user; both are refused
    // before the file is read.
    auto [end, ec] = std::from_chars(who.data(), who.data() + who.size(), wanted);
    if (ec != std::errc() || wanted < 1) {
      *exit_code = Refuse("no user " + who);
      return std::nullopt;
    }
  } else {
    // Names in the file are code page 437, so the typed name is converted once here and then
    // compared byte for byte, apart from case.
    std::string error;
    if (!ToCp437(who, &name, &error)) {
      *exit_code = Refuse("the user name: " + error);
      return std::nullopt;
    }
  }
  // The file is read to its end even after a match, since a name may belong to more than one user.
  std::vector<Found> matches;
  ForEachUser([&](const UserView& u) {
    if (numeric ? u.number != wanted : !SameName(u.user_name(), name)) return;
    Found f;
    f.number = u.number;
    f.size = u.size;
    // Copied because the block is reused by the next read. The size is at most one record, so it
    // fits in rec.
    std::memcpy(f.rec.data(), u.bytes, u.size);
    matches.push_back(f);
  });
  if (matches.empty()) {
    *exit_code = Refuse(numeric ? "no user " + who : "no user named '" + who + "'");
    return std::nullopt;
  }
  // Only a name can get here, because record numbers are unique. Users 3 and 17 sharing a name are
  // listed as "3, 17".
  if (matches.size() > 1) {
    std::string numbers;
    for (const Found& f : matches)
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(f.number);
    *exit_code = Refuse("'" + who + "' names " + std::to_string(matches.size()) +
                        " users: " + numbers + "; give the number");
    return std::nullopt;
  }
  return matches.front();
}

void ShowUser(const UserView& u, Format format) {
  if (format == Format::kJson) {
    // The document of the whole list, holding the one user.
    std::string& out = Out::Buffer();
    out.append("{\"users\":[\n");
    AppendUserJson(out, u);
    out.append("\n]}\n");
    return;
  }
  // Takes the texts from TextRow, so one user reads here exactly as in the list. Fields missing
  // from a partial record lose their line altogether.
  const std::vector<Cell> cells = TextRow(u);
  const auto line = [](std::string_view label, const std::string& value) {
    Out::Line(Bold(label) + value);
  };
  line("Number     ", cells[0].text);
  line("User name  ", cells[1].text);
  line("Real name  ", cells[2].text);
  if (u.has_sex()) line("Sex        ", cells[3].text + " (" + std::to_string(u.sex()) + ")");
  if (u.has_flags()) line("Flags      ", cells[4].text + " " + cells[5].text);
  if (!u.whole()) line("Record     ", "partial");
}

int ShowCount(Format format) {
  userbrowser::UserViewState users;
  userbrowser::CountUsers(users);
  const std::int16_t TotalUsers = users.TotalUsers;
  const std::int16_t MaleUsers = users.MaleUsers;
  const std::int16_t FemaleUsers = users.FemaleUsers;
  const std::string male =
      userbrowser::FormatPercent(userbrowser::SharePercent(MaleUsers, TotalUsers));
  const std::string female =
      userbrowser::FormatPercent(userbrowser::SharePercent(FemaleUsers, TotalUsers));
  if (format == Format::kJson) {
    std::string& out = Out::Buffer();
    out.push_back('{');
    AppendJsonNumberMember(out, "total", TotalUsers, true);
    AppendJsonNumberMember(out, "male", MaleUsers);
    AppendJsonNumberMember(out, "female", FemaleUsers);
    // The percentages go in without quotes, as JSON numbers, using the same strings that the table
    // shows.
    out.append(",\"male-percent\":" + male + ",\"female-percent\":" + female + "}\n");
    return 0;
  }
  PrintTable({"", "Users", "%"}, [&](const auto& emit) {
    emit({PlainCell("total"), NumberCell(TotalUsers), PlainCell("", true)});
    emit({PlainCell("male"), NumberCell(MaleUsers), PlainCell(male, true)});
    emit({PlainCell("female"), NumberCell(FemaleUsers), PlainCell(female, true)});
  });
  return 0;
}

int EditFlags(Words words, Format format) {
  if (words.empty()) return UsageError("users flags needs a user");
  // The two masks never share a bit: each word adds its bit to one and removes it from the other,
  // so the last word for a flag wins. +X followed by -X only clears X.
  std::uint8_t set = 0, clear = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool plus = !w.empty() && w[0] == '+';
    if (w.empty() || (w[0] != '+' && w[0] != '-'))
      return UsageError("a flag is +NAME or -NAME, not '" + w + "'");
    std::optional<std::uint8_t> bit;
    for (const auto& f : userbrowser::kStatusFlagNames)
      if (f.name == std::string_view(w).substr(1)) bit = f.flag;
    // Each word is checked before the file is opened, so one bad flag means that none of the
    // others is applied.
    if (!bit) return UsageError("unknown flag '" + w.substr(1) + "'");
    (plus ? set : clear) |= *bit;
    (plus ? clear : set) &= static_cast<std::uint8_t>(~*bit);
  }
  int exit_code = 0;
  const std::optional<Found> user = FindUser(words[0], &exit_code);
  if (!user) return exit_code;
  // Tested even when no flags are given, so this command refuses a partial record that "users
  // show" would display.
  if (!user->view().whole())
    return Refuse("user " + std::to_string(user->number) + " is a partial record");
  if (set != 0 || clear != 0) {
    // The browser and its save count records in 16 bits.
    if (user->number > 32767)
      return Refuse("user " + std::to_string(user->number) +
                    " lies beyond the 32767 users the programs can edit");
    // Users count from 1 and records from 0: user 1 is record 0, and user 32767 is record 32766,
    // which still fits in 16 bits.
    const auto n = static_cast<std::int16_t>(user->number - 1);
    userbrowser::UserViewState users;
    // FindUser has already closed the file and kept only a copy, so the record is read afresh here
    // before the change.
    userbrowser::OpenUserFile(users);
    userbrowser::ReadUserRecord(users, n);
    const std::uint8_t flags = userbrowser::ChangeStatusFlags(users, n, set, clear, 0);
    userbrowser::CloseUserFile(users);
    // The returned flags are put into the record in memory, so that ShowUser prints the state
    // after the edit.
    users.CurrentUser[userbrowser::kStatusFlagsOffset] = flags;
    ShowUser(UserView{user->number, users.CurrentUser.data(), kUserRecSize}, format);
    return 0;
  }
  ShowUser(user->view(), format);
  return 0;
}

}  // namespace

int Users(Words words) {
  Format format;
  int exit_code = 0;
  // With no words, or with an option first, this matches no subcommand and control falls through
  // to the list.
  const std::string sub = words.empty() ? "" : words.front();
  if (sub == "show" || sub == "count" || sub == "flags") {
    words.erase(words.begin());
    // The subcommand is removed first, so what remains after the format is taken are its own
    // arguments. ShowUser and ShowCount have no CSV form, while the list has one.
    if (!TakeFormat(words, true, false, &format, &exit_code)) return exit_code;
    if (sub == "count") {
      if (!words.empty()) return UsageError("users count takes no arguments");
      return ShowCount(format);
    }
    if (sub == "flags") {
      // Flags start with a minus: only the user may not look like an option.
      if (!words.empty() && words[0].starts_with("--"))
        return UsageError("unknown option '" + words[0] + "'");
      return EditFlags(std::move(words), format);
    }
    if (!NoOptionsLeft(words, &exit_code)) return exit_code;
    if (words.size() != 1) return UsageError("users show needs one user, by number or name");
    const std::optional<Found> user = FindUser(words[0], &exit_code);
    if (!user) return exit_code;
    ShowUser(user->view(), format);
    return 0;
  }
  if (!TakeFormat(words, true, true, &format, &exit_code)) return exit_code;
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  // A mistyped subcommand ends up here, because it was left among the words.
  if (!words.empty()) return UsageError("unknown users command '" + words.front() + "'");
  return ListUsers(format);
}

}  // namespace cli
