// USERVIEW: a menu over users.dat with a summary of the users by sex, a
// browser over each user's names and status flags, and a flag editor that
// saves a record's status flags back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/dosfile.h"
#include "userbrowser/userrec.h"

namespace userbrowser {

inline constexpr std::string_view kUserFileName = "users.dat";

// Program state for the one run.
extern files::File UserFile;     // open during the counting pass and the browser
extern UserRec CurrentUser;      // the one record in memory: reads fill it
extern std::int16_t TotalUsers;  // records found by the last counting pass
extern std::int16_t MaleUsers;
extern std::int16_t FemaleUsers;    // always TotalUsers - MaleUsers
extern std::int16_t CurrentRecord;  // the browser's record, from 0
extern bool QuitRequested;

// --- users.dat ---------------------------------------------------------------
// Counts every record of users.dat by sex. The file is opened for reading
// and writing, as the host's files always are, and closed again.
void CountUsers();
// Opens users.dat as UserFile for the browser, and closes it.
void OpenUserFile();
void CloseUserFile();
// Reads record n of UserFile into CurrentUser.
void ReadUserRecord(std::int16_t n);
// Saves CurrentUser's status flags over record n, which CurrentUser was read
// from. Only the flag byte is written: the host may be changing the record's
// other fields on another node, and those bytes of CurrentUser may be stale.
void WriteUserRecord(std::int16_t n);

// --- Screens -------------------------------------------------------------------
void ShowMainMenu();
void ShowUsersSummary();
void BrowseUsers();
void EditUserFlags();
// The menu loop until Q.
void Run();

// --- Helpers the screens are built from ----------------------------------------
// Reads key codes until one ends the wait: when another code is already
// waiting, or when the (upper-cased) code is one the wait accepts. Returns
// the upper-cased code, accepted or not.
std::uint8_t KeyWait(bool (*accepts)(std::uint8_t key));
// Upper-cases a to z only.
std::uint8_t UpCase(std::uint8_t key);
// A percentage with two decimals: first taken to 12 significant digits,
// then rounded half up ("3.13" for 3.125).
std::string FormatPercent(double value);

}  // namespace userbrowser
