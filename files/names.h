// Operations on names rather than open files: rename without replacing, a
// second name, rename over, erase, remove, and the directory flush that makes
// a rename last.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Renames a closed file. Fails with 5 and changes nothing when a file of the
// new name exists in any case; there is no moment at which it could replace.
int Rename(std::string_view old_dos_path, std::string_view new_dos_path);
// Makes `new_dos_path` a second name (hard link) of an existing file, never
// replacing: 5 when the new name exists in any case. Where the file system
// has no hard links the result is 5 as well and `*no_links` (when given) is
// set, so a caller can fall back to another way; other failures leave it
// false.
int LinkNoReplace(std::string_view existing_dos_path, std::string_view new_dos_path,
                  bool* no_links = nullptr);
// Renames over an existing target in one atomic step (POSIX rename).
int RenameReplacing(std::string_view old_dos_path, std::string_view new_dos_path);
int Erase(std::string_view dos_path);
// Removes whatever stands under the name (a file of any kind, a link itself,
// an empty directory) without following links; 0 also when nothing is there.
int RemoveAny(std::string_view dos_path);
// Makes way for a file to be created under the name as DOS would create
// it: what a create must never open is removed without being followed (a
// symbolic link, a file with a second hard link, a FIFO, a device, a
// socket), and so is a writable regular file, which a create would empty.
// A read-only file or a directory gives 5 and stays. 0 also when nothing is
// there. `*removed_file`, when given, tells whether a regular file of one
// name was removed (a file a create would have emptied).
int ClearForCreate(std::string_view dos_path, bool* removed_file = nullptr);
// Whether `extra_dos_path` is a second name of the regular file `dos_path`
// names (another name, the same device and inode); `*extra_path`, when
// given, gets its POSIX path.
bool IsExtraName(std::string_view extra_dos_path, std::string_view dos_path,
                 std::string* extra_path = nullptr);
// When `extra_dos_path` is a second name of the file `dos_path` names
// (IsExtraName), removes that name; `*removed` tells whether it did.
// Anything else under either name is left alone.
int RemoveExtraName(std::string_view extra_dos_path, std::string_view dos_path, bool* removed);
// Flushes the directory holding the named file, so renames survive a crash.
int SyncDirectoryOf(std::string_view dos_path);
// The same for a POSIX path the layer has already resolved.
int SyncDirectoryHolding(const std::string& posix_path);

}  // namespace files
