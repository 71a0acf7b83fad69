// CFGVIEW: shows the host's system configuration (Config.tg) and edits two
// of its fields, the BBS name and the menu path. The record is read once at
// start and edited in memory; a confirmed save writes only the fields the
// sysop set, so every other byte stays as it is on disk at that moment,
// whatever the host has changed since the start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace configviewer {

// ConfigRec, 8612 bytes, the only record of Config.tg. Texts are a length
// byte and their capacity of characters; the bytes after the characters in
// use are kept as read.
//      0     1  minor version number of the host
//      1     1  major version number of the host
//      2    80  data path, up to 79 characters
//     82    80  text path
//    162    80  language path
//    242    80  menu path (edited)
//    322    80  logs path
//    402    80  message path
//    482    80  semaphore path
//    562    80  attaches path
//    642    80  swap path
//    722    41  archiver path, up to 40 characters (narrow)
//    763    41  protocol path, up to 40 characters (narrow)
//    804    80  file path
//    884   120  script path at the start, then bytes of the host's own
//   1004    81  BBS name, up to 80 characters (edited)
//   1085    21  BBS phone number, up to 20 characters
//   1106    51  BBS location, up to 50 characters
//   1157  7455  sysop's name or alias at the start, then the rest of the
//               host's configuration, never looked at
inline constexpr std::size_t kConfigRecSize = 8612;
inline constexpr std::size_t kMinorVersionOffset = 0;
inline constexpr std::size_t kMajorVersionOffset = 1;
inline constexpr std::size_t kVersionWidth = 1;
inline constexpr std::size_t kDataPathOffset = 2;
inline constexpr std::size_t kTextPathOffset = 82;
inline constexpr std::size_t kLanguagePathOffset = 162;
inline constexpr std::size_t kMenuPathOffset = 242;
inline constexpr std::size_t kLogsPathOffset = 322;
inline constexpr std::size_t kMessagePathOffset = 402;
inline constexpr std::size_t kSemaphorePathOffset = 482;
inline constexpr std::size_t kAttachesPathOffset = 562;
inline constexpr std::size_t kSwapPathOffset = 642;
inline constexpr std::size_t kArchiverPathOffset = 722;
inline constexpr std::size_t kProtocolPathOffset = 763;
inline constexpr std::size_t kFilePathOffset = 804;
inline constexpr std::size_t kScriptPathOffset = 884;
inline constexpr std::size_t kBbsNameOffset = 1004;
inline constexpr std::size_t kBbsPhoneOffset = 1085;
inline constexpr std::size_t kBbsLocationOffset = 1106;
inline constexpr std::size_t kSysopNameOffset = 1157;

inline constexpr std::size_t kPathWidth = 80;
inline constexpr std::size_t kNarrowPathWidth = 41;
inline constexpr std::size_t kScriptRangeWidth = 120;
inline constexpr std::size_t kBbsNameWidth = 81;
inline constexpr std::size_t kBbsPhoneWidth = 21;
inline constexpr std::size_t kBbsLocationWidth = 51;
inline constexpr std::size_t kSysopRangeWidth = 7455;
inline constexpr std::size_t kMenuPathCapacity = kPathWidth - 1;    // 79
inline constexpr std::size_t kBbsNameCapacity = kBbsNameWidth - 1;  // 80

// Each field starts where the one before it ends, and the last ends at the
// record's end.
static_assert(kMinorVersionOffset == 0);
static_assert(kMajorVersionOffset == kMinorVersionOffset + kVersionWidth);
static_assert(kDataPathOffset == kMajorVersionOffset + kVersionWidth);
static_assert(kTextPathOffset == kDataPathOffset + kPathWidth);
static_assert(kLanguagePathOffset == kTextPathOffset + kPathWidth);
static_assert(kMenuPathOffset == kLanguagePathOffset + kPathWidth);
static_assert(kLogsPathOffset == kMenuPathOffset + kPathWidth);
static_assert(kMessagePathOffset == kLogsPathOffset + kPathWidth);
static_assert(kSemaphorePathOffset == kMessagePathOffset + kPathWidth);
static_assert(kAttachesPathOffset == kSemaphorePathOffset + kPathWidth);
static_assert(kSwapPathOffset == kAttachesPathOffset + kPathWidth);
static_assert(kArchiverPathOffset == kSwapPathOffset + kPathWidth);
static_assert(kProtocolPathOffset == kArchiverPathOffset + kNarrowPathWidth);
static_assert(kFilePathOffset == kProtocolPathOffset + kNarrowPathWidth);
static_assert(kScriptPathOffset == kFilePathOffset + kPathWidth);
static_assert(kBbsNameOffset == kScriptPathOffset + kScriptRangeWidth);
static_assert(kBbsPhoneOffset == kBbsNameOffset + kBbsNameWidth);
static_assert(kBbsLocationOffset == kBbsPhoneOffset + kBbsPhoneWidth);
static_assert(kSysopNameOffset == kBbsLocationOffset + kBbsLocationWidth);
static_assert(kSysopNameOffset + kSysopRangeWidth == kConfigRecSize);

using ConfigRec = std::array<std::uint8_t, kConfigRecSize>;

// The thirteen paths in the order they are listed: data, text, language,
// menu, logs, message, semaphore, attaches, swap, archiver, protocol, file,
// script.
inline constexpr std::array<std::size_t, 13> kPathOffsets = {
    kDataPathOffset,  kTextPathOffset,     kLanguagePathOffset,  kMenuPathOffset,
    kLogsPathOffset,  kMessagePathOffset,  kSemaphorePathOffset, kAttachesPathOffset,
    kSwapPathOffset,  kArchiverPathOffset, kProtocolPathOffset,  kFilePathOffset,
    kScriptPathOffset};

// The file as the program opens it at start and for a save; names match
// without regard to case, so both reach the same file.
inline constexpr std::string_view kConfigFile = "Config.tg";
inline constexpr std::string_view kConfigFileForSave = "config.tg";

// CFGVIEW's state for the one run, which each step receives.
struct ConfigViewerState {
  ConfigRec Config{};
  // The last key taken by the menu, or the answer at the save question,
  // upper-cased; the main loop ends when it is 'Q'.
  char MenuChoice = '\0';
  // Whether the sysop has set the BBS name / the menu path since the start
  // or the last save: only fields that are set are written by a save.
  bool BbsNameSet = false;
  bool MenuPathSet = false;
};

// A text of the record as shown: its length byte and that many characters,
// never past the record's end.
std::string_view TextAt(const ConfigRec& rec, std::size_t offset);
// "3.00": major, a point, the minor number in at least two digits.
std::string VersionText(const ConfigRec& rec);
// The first 80 (name) or 79 (menu path) characters of `text` and their
// count; the field's later bytes keep what they held.
void SetBbsName(ConfigRec& rec, std::string_view text);
void SetMenuPath(ConfigRec& rec, std::string_view text);

// Reads the first 8612 bytes of Config.tg into Config; no field is set.
void LoadConfig(ConfigViewerState& s);
// Saves the fields set in Config into the existing config.tg: under a lock
// on the record the record is read again, each field set is written there
// whole as it is in memory (length byte and every byte of its width) and
// nothing else, the data is flushed to disk, and Config becomes the record
// as it now is on disk. A lock held elsewhere past the wait fails with 33
// and a record cut short with 100, writing nothing; a failed flush is 101.
void WriteConfig(ConfigViewerState& s);
// The menu: draws it, takes one choice into MenuChoice, runs its screen.
void RunMenu(ConfigViewerState& s);
// Version and board information; takes a new BBS name.
void ShowBbsInfo(ConfigViewerState& s);
// The thirteen paths; takes a new menu path.
void ShowPaths(ConfigViewerState& s);
// Asks for confirmation and saves on Y.
void SaveChanges(ConfigViewerState& s);
// The whole run: load, the menu until Q, the farewell.
void Run(ConfigViewerState& s);

}  // namespace configviewer
