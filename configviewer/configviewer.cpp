// CFGVIEW's record access, file operations, menu and screens.
#include "configviewer/configviewer.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "console/ascii.h"
#include "console/colours.h"
#include "console/console.h"
#include "files/file.h"
#include "files/locks.h"
#include "files/record.h"

namespace configviewer {

namespace {

using console::kLightBlue;
using console::kLightCyan;
using console::kLightGreen;
using console::kLightMagenta;
using console::kLightRed;
using console::kWhite;
using console::kYellow;

char UpCase(std::uint8_t key) { return static_cast<char>(console::UpCase(key)); }

// A line typed after a blue ":" prompt; an empty line stands for `current`.
std::string PromptLine(std::string_view current) {
  console::SetForeground(kLightBlue);
  console::Write(":");
  std::string line = console::ReadLine();
  // The result is a copy of its own, so callers can store it back into the same record that
  // `current` points into.
  if (line.empty()) line = current;
  return line;
}

void ShowField(const ConfigRec& config, std::string_view label, std::size_t offset) {
  console::SetForeground(kWhite);
  console::Write(label);
  console::SetForeground(kYellow);
  console::WriteLine(TextAt(config, offset));
}

}  // namespace

// The view points into `rec` and shows later changes to it; copy the text if it must outlast a
// change.
std::string_view TextAt(const ConfigRec& rec, std::size_t offset) {
  return files::LoadText(rec, offset);
}

// The minor number is padded to two digits, so 3 and 2 give "3.02" while 3 and 10 give "3.10".
std::string VersionText(const ConfigRec& rec) {
  std::string minor = std::to_string(rec[kMinorVersionOffset]);
  if (minor.size() < 2) minor.insert(0, 1, '0');
  return std::to_string(rec[kMajorVersionOffset]) + "." + minor;
}

// Changes the record in memory only. The caller also has to set BbsNameSet, or WriteConfig will
// leave the field on disk as it was.
void SetBbsName(ConfigRec& rec, std::string_view text) {
  files::StoreText(rec, kBbsNameOffset, kBbsNameCapacity, text);
}

void SetMenuPath(ConfigRec& rec, std::string_view text) {
  files::StoreText(rec, kMenuPathOffset, kMenuPathCapacity, text);
}

void LoadConfig(ConfigViewerState& s) {
  files::File file;
  console::Check(file.OpenReadWrite(kConfigFile), "open", kConfigFile);
  console::Check(file.Read(s.Config.data(), s.Config.size()), "read", kConfigFile);
  console::Check(file.Close(), "close", kConfigFile);
  // Nothing has been edited in a freshly loaded record, so a save at this point would write
  // neither field.
  s.BbsNameSet = s.MenuPathSet = false;
}

// Saves by merging: it reads the record from disk again and replaces only the fields that were
// set, so what another program changed elsewhere in the record since LoadConfig survives.
void WriteConfig(ConfigViewerState& s) {
  const auto check = [](int code, std::string_view op) {
    console::Check(code, op, kConfigFileForSave);
  };
  files::File file;
  check(file.OpenReadWrite(kConfigFileForSave), "open");
  // Locked before the read and released after the last write, so that no other program that
  // respects the lock can change the record between the two.
  check(file.Lock(0, kConfigRecSize, files::File::LockKind::kExclusive), "lock");
  ConfigRec on_disk{};
  check(file.Read(on_disk.data(), on_disk.size()), "read");
  // Each field set goes whole, as it is in memory: its length byte and
  // every byte of its width, so the bytes after the new characters are those
  // the record held in memory when the field was set. Fields not set keep
  // the bytes on disk.
  for (const auto& [set, offset, width] :
       {std::tuple{s.BbsNameSet, kBbsNameOffset, kBbsNameWidth},
        std::tuple{s.MenuPathSet, kMenuPathOffset, kPathWidth}}) {
    if (!set) continue;
    // The same bytes go into on_disk and into the file, so on_disk matches the file's record once
    // the loop is done.
    std::copy_n(s.Config.begin() + static_cast<std::ptrdiff_t>(offset), width,
                on_disk.begin() + static_cast<std::ptrdiff_t>(offset));
    // The read left the position at the end of the record, so each field needs its own seek.
    check(file.Seek(static_cast<std::int64_t>(offset)), "write");
    check(file.Write(s.Config.data() + offset, width), "write");
  }
  // On disk before the save is reported.
  check(file.DataSync(), "flush");
  check(file.Unlock(0, kConfigRecSize), "write");
  check(file.Close(), "close");
  // Memory takes over the merged record, including what others changed on disk. With the marks
  // cleared, another save writes a field only if it has been set again.
  s.Config = on_disk;
  s.BbsNameSet = s.MenuPathSet = false;
}

// Draws the menu and handles one choice, then returns; Run calls it again until MenuChoice is Q.
void RunMenu(ConfigViewerState& s) {
  console::ClearScreen();
  console::MoveTo(10, 10);
  console::SetForeground(kYellow);
  console::WriteLine("Config.tg Demo");
  console::WriteLine("    ** Menu **");
  console::WriteLine(" A.  Show BBS Info");
  console::WriteLine(" B.  Show Paths");
  console::WriteLine(" C.  Write the new data (save changed data)");
  console::WriteLine(" Q.  Quit");
  console::WriteLine();
  console::WriteLine("Press A-C or Q please");
  // A key that is no choice is dropped, unless more codes are waiting (the
  // second code of an extended key): then the menu is drawn again and the
  // next code is taken as a choice of its own.
  for (;;) {
    // Kept in the state rather than in a local, because Run's loop tests it after this method
    // returns.
    s.MenuChoice = UpCase(console::ReadKey());
    if (console::KeyPressed()) break;
    if (s.MenuChoice == 'A' || s.MenuChoice == 'B' || s.MenuChoice == 'C') break;
    if (s.MenuChoice == 'Q') break;
  }
  switch (s.MenuChoice) {
    case 'A':
      ShowBbsInfo(s);
      break;
    case 'B':
      ShowPaths(s);
      break;
    case 'C':
      SaveChanges(s);
      break;
    // Q arrives here, as does a code let through because more were waiting. Run ends on the first
    // and draws the menu again for the second.
    default:
      break;
  }
}

void ShowBbsInfo(ConfigViewerState& s) {
  console::ClearScreen();
  console::MoveTo(10, 10);
  console::SetForeground(kLightGreen);
  console::Write("Telegard version : v");
  console::SetForeground(kLightCyan);
  console::WriteLine(VersionText(s.Config));
  console::WriteLine();
  // The labels carry their own leading blanks, which line up the colons of the four fields.
  ShowField(s.Config, "           BBS Name :", kBbsNameOffset);
  ShowField(s.Config, "   BBS Phone Number :", kBbsPhoneOffset);
  ShowField(s.Config, "       BBS Location :", kBbsLocationOffset);
  ShowField(s.Config, " Sysop's Name/Alias :", kSysopNameOffset);
  console::WriteLine();
  console::SetForeground(kLightRed);
  console::WriteLine("        Let's rename your BBS");
  console::WriteLine();
  console::SetForeground(kLightMagenta);
  console::WriteLine("Enter your new BBS Name below (or enter for current name)");
  console::WriteLine("Max of 80 characters only!");
  const std::string line = PromptLine(TextAt(s.Config, kBbsNameOffset));
  console::SetForeground(kLightCyan);
  console::WriteLine("Current BBS Name :" + line);
  console::WriteLine("Press any key to continue...");
  // The key is left for the menu, which takes it as its choice.
  console::WaitForKey();
  // Stored only after the key press, and only in memory: the file stays as it is until choice C is
  // answered with Y.
  SetBbsName(s.Config, line);
  // Set even when an empty line kept the current name. A later save then writes the name held in
  // memory over the one on disk.
  s.BbsNameSet = true;
}

void ShowPaths(ConfigViewerState& s) {
  console::ClearScreen();
  console::MoveTo(10, 1);
  console::SetForeground(kWhite);
  console::WriteLine("Telegard Current Paths");
  console::WriteLine("Paths are listed in this order:");
  console::WriteLine("Data, Text, Language, Menu, Logs, Msg, semaphore, attaches");
  console::WriteLine("swap path, archiver, protocol, File, and script path.");
  console::MoveTo(1, 6);
  console::SetForeground(kYellow);
  // The paths are shown without labels, so the order of kPathOffsets has to match the order named
  // in the heading lines above.
  for (std::size_t offset : kPathOffsets) {
    console::Write(":");
    console::WriteLine(TextAt(s.Config, offset));
  }
  console::SetForeground(kLightMagenta);
  console::WriteLine("I bet your Script path is empty :)");
  console::SetForeground(kLightRed);
  console::WriteLine("Let's change your path to your menus.");
  console::WriteLine();
  console::SetForeground(kLightMagenta);
  console::WriteLine("Enter your new menu path below (or enter for current name)");
  console::WriteLine("Max of 79 characters only! Do not forget trailing \\.");
  // An empty line gives back the present path, which is then stored and marked as set just like a
  // new one.
  const std::string line = PromptLine(TextAt(s.Config, kMenuPathOffset));
  console::SetForeground(kLightCyan);
  console::WriteLine("Current Menus Path below");
  console::WriteLine(":" + line);
  console::WriteLine("Press any key to continue...");
  console::WaitForKey();
  SetMenuPath(s.Config, line);
  s.MenuPathSet = true;
}

void SaveChanges(ConfigViewerState& s) {
  console::ClearScreen();
  console::MoveTo(10, 10);
  console::SetForeground(kLightRed);
  console::WriteLine("If you want to change the data then press Y otherwise hit any key");
  // The key stays unread here, and the ReadKey that follows takes that same key as the answer.
  console::WaitForKey();
  // The answer shares MenuChoice with the menu: Q here also ends the run.
  s.MenuChoice = UpCase(console::ReadKey());
  // A step that fails inside WriteConfig ends the run through console::Check, so the message of
  // success below is reached only after the file has been closed.
  if (s.MenuChoice == 'Y') WriteConfig(s);
  console::SetForeground(kWhite);
  console::WriteLine();
  if (s.MenuChoice == 'Y') {
    console::WriteLine("Data has been changed!!!");
    console::WriteLine("Try to quit and come back in view to verify the changes");
  } else {
    console::WriteLine("Data has NOT been changed!!!");
  }
  console::WriteLine("Press any key to continue...");
  // This key also stays unread, so pressing B here goes straight to the paths page.
  console::WaitForKey();
}

// The record is loaded first because the menu's pages work on the copy in memory. Quitting writes
// nothing, so edits that were not saved are dropped.
void Run(ConfigViewerState& s) {
  LoadConfig(s);
  // The test comes after the body because RunMenu is what sets MenuChoice.
  do {
    RunMenu(s);
  } while (s.MenuChoice != 'Q');
  console::WriteLine();
  console::WriteLine("Bye Bye now!");
}

}  // namespace configviewer
