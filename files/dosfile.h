// DOS file semantics on a POSIX file system: DOS path names (backslashes, a
// drive prefix, no regard to case), DOS error numbers, the read-only
// attribute, and a rename that never replaces. Every operation returns a DOS
// error number, 0 for success; callers decide what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace files {

enum DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kDiskReadError = 100,   // a read that runs past the end of the file
  kDiskWriteError = 101,  // a failed or short write
};

// Nearest DOS error number for an errno value.
int DosErrorFromErrno(int err);

// A DOS path turned into a POSIX path. Backslashes become slashes, a drive
// prefix "X:" is dropped, and each existing component is matched without
// regard to case (an exact match wins). `error` is 0 when the whole path
// exists, 2 when only the last component is missing (then `path` ends in the
// name as given), 3 when a directory on the way is missing.
struct ResolvedPath {
  std::string path;
  int error = 0;
};
ResolvedPath ResolvePath(std::string_view dos_path);

// True when the named file can be opened for reading and closed again.
// Never reports an error.
bool FileExists(std::string_view dos_path);

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();  // closes, ignoring errors

  int OpenRead(std::string_view dos_path);       // existing file, read only
  int OpenReadWrite(std::string_view dos_path);  // existing file; read-only attribute gives 5
  // Creates the file, or empties it when it exists (in any case of its name).
  // A read-only existing file gives 5 and is left as it was.
  int Create(std::string_view dos_path);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }  // the POSIX path opened

  // Reads exactly n bytes at the file position; fewer available gives 100.
  int Read(void* buffer, std::size_t n);
  // Reads up to n bytes; *got receives the count (0 at the end).
  int ReadSome(void* buffer, std::size_t n, std::size_t* got);
  // Writes all n bytes at the file position; anything less gives 101.
  int Write(const void* buffer, std::size_t n);
  int Seek(std::int64_t position);
  int Position(std::int64_t* position) const;
  int Size(std::int64_t* size) const;
  // Record access: record n of `size` bytes starts at byte n * size.
  int ReadRecord(std::int64_t n, void* buffer, std::size_t size);
  int WriteRecord(std::int64_t n, const void* buffer, std::size_t size);
  int Sync();   // data to disk (fsync)
  int Close();  // reports the close's own error

 private:
  int Adopt(int fd, std::string path);  // takes an opened descriptor; 0

  int fd_ = -1;
  std::int64_t position_ = 0;
  std::string path_;
};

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
// Flushes the directory holding the named file, so renames survive a crash.
int SyncDirectoryOf(std::string_view dos_path);

}  // namespace files
