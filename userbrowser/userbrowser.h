// USERVIEW: a menu over users.dat with a summary of the users by sex, a
// browser over each user's names and status flags, and a flag editor that
// saves a record's status flags back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file.h"
#include "userbrowser/userrec.h"

namespace userbrowser {

inline constexpr std::string_view kUserFileName = "users.dat";

// USERVIEW's state for the one run, which each step receives.
struct UserViewState {
  files::File UserFile;          // open during the counting pass and the browser
  UserRec CurrentUser{};         // the browser's record in memory: reads fill it
  std::uint8_t LoadedFlags = 0;  // CurrentUser's StatusFlags as the last read found them
  std::int16_t TotalUsers = 0;   // records found by the last counting pass
  std::int16_t MaleUsers = 0;
  std::int16_t FemaleUsers = 0;    // always TotalUsers - MaleUsers
  std::int16_t CurrentRecord = 0;  // the browser's record, from 0
  bool QuitRequested = false;
};

// --- users.dat ---------------------------------------------------------------
// Percentage of `part` among `total` users as the summary shows it: 0 for
// a file without users (nothing to divide by).
double SharePercent(std::int16_t part, std::int16_t total);
// Counts every record of users.dat by sex into TotalUsers, MaleUsers and
// FemaleUsers, reading through a buffer of its own (CurrentUser is left as
// it is). The file is opened for reading and writing, as the host's files
// always are, and closed again.
void CountUsers(UserViewState& s);
// Opens users.dat as UserFile for the browser, and closes it.
void OpenUserFile(UserViewState& s);
void CloseUserFile(UserViewState& s);
// Reads record n of UserFile into CurrentUser (and its flags into
// LoadedFlags).
void ReadUserRecord(UserViewState& s, std::int16_t n);
// Saves the status flags the sysop toggled in CurrentUser over record n,
// which CurrentUser was read from. The host may be changing the record on
// another node meanwhile, so only the flag byte is written, and only the
// toggled bits of it: under a lock on that byte it is read again and the
// bits that differ between CurrentUser and LoadedFlags are flipped in the
// byte as it is now. A record that is gone (the file was shortened) fails
// with 100 and nothing is written; a lock held elsewhere past the wait, 33.
void WriteUserRecord(UserViewState& s, std::int16_t n);
// The save's file work, for any change of the flag byte: under the lock on
// record n's flag byte (UserFile open), reads it again, sets the bits of
// `set`, clears those of `clear`, flips those of `flip`, and writes it
// back. Returns the byte written. Fails as WriteUserRecord does.
std::uint8_t ChangeStatusFlags(UserViewState& s, std::int16_t n, std::uint8_t set,
                               std::uint8_t clear, std::uint8_t flip);

// --- Screens -------------------------------------------------------------------
void ShowMainMenu(UserViewState& s);
void ShowUsersSummary(UserViewState& s);
void BrowseUsers(UserViewState& s);
void EditUserFlags(UserViewState& s);
// The menu loop until Q.
void Run(UserViewState& s);

// --- Helpers the screens are built from ----------------------------------------
// Reads key codes until one ends the wait: when another code is already
// waiting, or when the (upper-cased) code is one the wait accepts. Returns
// the upper-cased code, accepted or not.
std::uint8_t KeyWait(bool (*accepts)(std::uint8_t key));
// A percentage with two decimals: first taken to 12 significant digits,
// then rounded half up ("3.13" for 3.125).
std::string FormatPercent(double value);

}  // namespace userbrowser
