// CALLBUL's steps: command line, last-caller record, bulletin, closing message.
#include "lastcaller/lastcaller.h"

#include "console/colours.h"
#include "console/console.h"
#include "files/file.h"
#include "files/record.h"
#include "files/textio.h"

namespace lastcaller {

namespace {

// Caps the name taken from the command line; WriteBulletin appends ".msg" afterwards, so the file
// name it creates can reach 259 characters.
constexpr std::size_t kMaxText = 255;
constexpr std::string_view kRule = "`0E=-------------------------------------------=";

}  // namespace

std::int32_t CallerNumber(const LastOnRec& rec) {
  return files::LoadI32(rec.data() + kCallerNumberOffset);
}
std::string_view RealName(const LastOnRec& rec) { return files::LoadText(rec, kRealNameOffset); }
std::string_view UserName(const LastOnRec& rec) { return files::LoadText(rec, kUserNameOffset); }
std::string_view Location(const LastOnRec& rec) { return files::LoadText(rec, kLocationOffset); }
std::int32_t CallSeconds(const LastOnRec& rec) {
  return files::LoadI32(rec.data() + kCallTimeOffset);
}

// Builds the sentence from the broken-down time. The month number indexes MonthNames directly, so
// July is entry 7, and a month above 12 falls back to entry 0. The weekday is taken modulo 7, so a
// 9 would pick entry 2 instead of reading past the seven names.
std::string DateLine(const datetime::DateTimeRec& dt) {
  std::string line = "User called on ";
  line += datetime::DayNames[dt.day_of_week % 7];
  line += ' ';
  line += datetime::MonthNames[dt.month <= 12 ? dt.month : 0];
  line += ' ';
  line += std::to_string(dt.day);
  line += ", ";
  line += std::to_string(dt.year);
  line += '.';
  return line;
}

void GetBulletinName(LastCallerState& s) {
  if (console::ParamCount() == 0) {
    console::ClearScreen();
    console::MoveTo(10, 12);
    console::SetForeground(console::kLightRed);
    console::WriteLine("Error: Supply a filename with the program");
    console::WriteLine("Example CALLBUL laston.msg");
    console::WriteLine("This creates the bulletin you supply");
    console::WriteLine("Through the command line CALLBUL filename");
    console::WriteLine("Do NOT supply the extension, one of .msg will be given");
    console::WriteLine("Use a full drive and directory if you wish to place it elsewhere");
    console::WriteLine("Example c:\\tg\\text\\laston.msg");
    console::WriteLine();
    console::SetForeground(console::kLightGreen);
    console::WriteLine("*** Execution of program aborted ***");
    // The run ends here with code 0, so the line below reads the first parameter only when there
    // is one.
    console::Exit(0);
  }
  s.BulletinName = console::ParamStr(1).substr(0, kMaxText);
}

void ReadLastCaller(LastCallerState& s) {
  files::File file;
  console::Check(file.OpenReadWrite(kLastCallerFile), "open", kLastCallerFile);
  // Record 0 is the first 145 bytes, the size of LastCaller.
  console::Check(file.ReadRecord(0, s.LastCaller.data(), s.LastCaller.size()), "read",
                 kLastCallerFile);
  console::Check(file.Close(), "close", kLastCallerFile);
}

void WriteBulletin(LastCallerState& s) {
  const std::string name = s.BulletinName + ".msg";
  // CallTime is filled here from the record's seconds, and DateLine below depends on it.
  datetime::SecondsToDateTime(CallSeconds(s.LastCaller), s.CallTime);

  files::TextWriter out;
  console::Check(out.Create(name), "create", name);
  // Every line goes through this one check, so a failed write is reported with the bulletin's
  // name.
  const auto line = [&](const std::string& text) {
    console::Check(out.WriteLine(text), "write", name);
  };
  line(std::string(kRule));
  line("`0F           Telegard's Last Caller      ");
  line("`0D The last caller was : `0F" + std::string(UserName(s.LastCaller)));
  line("`0E Caller #: `0F" + std::to_string(CallerNumber(s.LastCaller)) + "`0E Real Name : `0D" +
       std::string(RealName(s.LastCaller)));
  line("`0C From: " + std::string(Location(s.LastCaller)));
  // A colour code with no text after it, which shows as a blank line and counts as one of the
  // eight.
  line("`0F");
  line("`0B" + DateLine(s.CallTime));
  line(std::string(kRule));
  // Flushing before the close lets a failure in buffered output be reported as a write error, not
  // a close error.
  console::Check(out.Flush(), "write", name);
  console::Check(out.Close(), "close", name);
}

void ShowClosingMessage(const LastCallerState& s) {
  console::WriteLine(s.BulletinName + ".msg has been created! Move it to your \\text directory");
  console::WriteLine("to view online as a command or use a utilitiy like Msgshow.exe to view it.");
}

// The order matters: the name is settled before any file is touched, the record is read before the
// bulletin is created, and the closing message comes only after the bulletin's close has been
// checked.
void Run(LastCallerState& s) {
  GetBulletinName(s);
  ReadLastCaller(s);
  WriteBulletin(s);
  ShowClosingMessage(s);
}

}  // namespace lastcaller
