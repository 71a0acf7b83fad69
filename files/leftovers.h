// What a run must not leave behind, and what an earlier run did leave.
//
// While a program works it may have made names that must go again if it
// ends early: the hidden temporary of a replacement, or a second name of a
// data file made as its backup. Each is entered in a list that every way
// out reads (the console's exit and its signal handlers), and leaves it once
// it has become permanent. A run that could not clean up (killed with
// SIGKILL, a crash, a power cut) leaves its temporary behind; such a file is
// recognised by its name and by its lock: a writer keeps its temporary
// locked for as long as it works, so one whose lock can be taken is stale.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// Holds back every signal while it lives, so that a name made and its entry
// in the list below come as one step for a signal handler.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// An entry of the list of names to undo.
struct PendingName;

// `path` (a POSIX path) is removed on any way out until dropped.
PendingName* AddPendingTemporary(const std::string& path);
// `path` is a second name of the file `device`/`inode` that is to go on any
// way out, as long as it still names that file and the file keeps another
// name.
PendingName* AddPendingExtraName(const std::string& path, std::uint64_t device,
                                 std::uint64_t inode);
// `moved` was `original` a moment ago (renamed with no way to keep the
// original name): on any way out it gets its name back, unless another
// file has taken it meanwhile.
PendingName* AddPendingMove(const std::string& moved, const std::string& original,
                            std::uint64_t device, std::uint64_t inode);
// The entry is no longer to be undone. Null is ignored.
void DropPending(PendingName* entry);

// Undoes every entry not yet dropped: removes the temporaries, the extra
// names, moves names back. Async-signal-safe: it only walks the list and
// makes system calls; the list is changed with every signal blocked.
void RemoveTemporaries();

// The hidden temporary's name beside `target` (a POSIX path): "." NAME
// ".sysopkit-XXXXXX" in the target's directory, NAME cut so that the whole
// name fits in a directory entry whenever the target's own name does. The
// X's are completed when the file is made.
std::string TemporaryName(const std::string& target);
// Whether `name` (a directory entry) is named as such a temporary.
bool IsTemporaryName(std::string_view name);

// Whether `name` in the directory `dos_dir` is a temporary that a run of
// these programs left behind: named as one, a regular file of one name, and
// no writer holds its lock. Takes nothing and changes nothing.
bool IsStaleTemporary(std::string_view dos_dir, std::string_view name);
// Removes the stale temporaries of the POSIX directory `dir` ("" the
// current one), each under its lock so a writer that starts meanwhile is
// never robbed of its file; returns the paths removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& dir);

// Where the file layer says what it did of its own accord (a stale file
// removed, a name repaired): one line, without the program's name or a line
// end. The console passes its notice; null (the default) says nothing.
void SetNotice(void (*notice)(std::string_view line));
void Notice(std::string_view line);

}  // namespace files
