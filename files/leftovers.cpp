// The list of names to undo on every way out, and stale temporaries.
#include "files/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/dospath.h"
#include "files/system.h"

namespace files {

struct PendingName {
  enum class Kind { kTemporary, kExtraName, kMove };
  Kind kind = Kind::kTemporary;
  std::uint64_t device = 0, inode = 0;
  char* path = nullptr;   // owned
  char* other = nullptr;  // owned; the original name of a move
  PendingName* next = nullptr;
  PendingName* prev = nullptr;
};

namespace {

System& Sys() { return CurrentSystem(); }

// The head of the list. A signal handler may walk it at any moment, so it
// is only changed with every signal blocked, and each entry is complete
// before it is linked in.
PendingName* volatile g_pending = nullptr;

void (*g_notice)(std::string_view) = nullptr;

char* Copy(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

PendingName* Link(PendingName* entry) {
  SignalsBlocked blocked;
  entry->next = g_pending;
  if (entry->next) entry->next->prev = entry;
  g_pending = entry;
  return entry;
}

bool SameFile(const FileStatus& st, std::uint64_t device, std::uint64_t inode) {
  return st.device == device && st.inode == inode;
}

// Async-signal-safe: system calls only.
void Undo(const PendingName& e) {
  FileStatus st;
  switch (e.kind) {
    case PendingName::Kind::kTemporary:
      Sys().Unlink(e.path);
      return;
    case PendingName::Kind::kExtraName: {
      // The name this run made a moment ago; when it cannot even be looked
      // at, it is taken to be that still.
      const int err = Sys().StatPath(e.path, false, &st);
      if (err == ENOENT) return;
      if (err == 0 && (!S_ISREG(st.mode) || st.nlink < 2 || !SameFile(st, e.device, e.inode)))
        return;
      Sys().Unlink(e.path);
      return;
    }
    case PendingName::Kind::kMove:
      if (Sys().StatPath(e.other, false, &st) == 0) return;  // the name is taken again
      if (Sys().StatPath(e.path, false, &st) != 0 || !SameFile(st, e.device, e.inode)) return;
      if (int err = Sys().RenameNoReplace(e.path, e.other); err == EINVAL || err == ENOSYS)
        Sys().Rename(e.path, e.other);
      return;
  }
}

constexpr std::size_t kNameMax = 255;  // bytes of a directory entry's name
constexpr std::string_view kTemporaryMark = ".sysopkit-";
constexpr std::size_t kRandomChars = 6;

bool RandomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(name);
  return path;
}

// Opens the temporary at `path` if it is still a regular file of one name;
// -1 otherwise. `*named` receives what the name stood for.
int OpenCandidate(const std::string& path, FileStatus* named) {
  if (Sys().StatPath(path.c_str(), false, named) != 0 || !S_ISREG(named->mode) || named->nlink != 1)
    return -1;
  int fd = -1;
  if (Sys().Open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0, &fd) != 0)
    return -1;
  FileStatus opened;
  if (Sys().StatOpen(fd, &opened) != 0 || !SameFile(opened, named->device, named->inode)) {
    Sys().Close(fd);
    return -1;
  }
  return fd;
}

// Takes the lock of the temporary at `path` and removes it while holding
// the lock, when it is still the file under the name: a writer takes its
// lock before it trusts its file, and checks the name after.
bool RemoveIfStale(const std::string& path) {
  FileStatus named;
  const int fd = OpenCandidate(path, &named);
  if (fd < 0) return false;
  bool removed = false;
  if (Sys().SetLock(fd, true, F_WRLCK, 0, 0) == 0) {
    FileStatus again;
    removed = Sys().StatPath(path.c_str(), false, &again) == 0 &&
              SameFile(again, named.device, named.inode) && Sys().Unlink(path.c_str()) == 0;
  }
  Sys().Close(fd);
  return removed;
}

}  // namespace

PendingName* AddPendingTemporary(const std::string& path) {
  auto* e = new PendingName;
  e->path = Copy(path);
  return Link(e);
}

PendingName* AddPendingExtraName(const std::string& path, std::uint64_t device,
                                 std::uint64_t inode) {
  auto* e = new PendingName;
  e->kind = PendingName::Kind::kExtraName;
  e->device = device;
  e->inode = inode;
  e->path = Copy(path);
  return Link(e);
}

PendingName* AddPendingMove(const std::string& moved, const std::string& original,
                            std::uint64_t device, std::uint64_t inode) {
  auto* e = new PendingName;
  e->kind = PendingName::Kind::kMove;
  e->device = device;
  e->inode = inode;
  e->path = Copy(moved);
  e->other = Copy(original);
  return Link(e);
}

void DropPending(PendingName* entry) {
  if (!entry) return;
  {
    SignalsBlocked blocked;
    if (entry->prev) {
      entry->prev->next = entry->next;
    } else {
      g_pending = entry->next;
    }
    if (entry->next) entry->next->prev = entry->prev;
  }
  delete[] entry->path;
  delete[] entry->other;
  delete entry;
}

void RemoveTemporaries() {
  for (const PendingName* e = g_pending; e != nullptr; e = e->next) Undo(*e);
}

std::string TemporaryName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t end = kTemporaryMark.size() + kRandomChars;
  const std::size_t keep = std::min(target.size() - base, kNameMax - 1 - end);
  std::string name;
  name.reserve(base + 1 + keep + end);
  name.append(target, 0, base).append(".").append(target, base, keep).append(kTemporaryMark);
  name.append(kRandomChars, 'X');
  return name;
}

bool IsTemporaryName(std::string_view name) {
  const std::size_t end = kTemporaryMark.size() + kRandomChars;
  if (name.size() < 2 + end || name.size() > kNameMax || name[0] != '.') return false;
  const std::string_view tail = name.substr(name.size() - end);
  return tail.substr(0, kTemporaryMark.size()) == kTemporaryMark &&
         std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(kTemporaryMark.size()), tail.end(),
                     RandomChar);
}

bool IsStaleTemporary(std::string_view dos_dir, std::string_view name) {
  if (!IsTemporaryName(name)) return false;
  ResolvedPath dir = ResolvePath(dos_dir);
  if (dir.error) return false;
  const std::string path = Join(dir.path, name);
  FileStatus named;
  const int fd = OpenCandidate(path, &named);
  if (fd < 0) return false;
  bool conflict = true;
  const bool tested = Sys().TestLock(fd, true, F_WRLCK, 0, 0, &conflict, nullptr) == 0;
  Sys().Close(fd);
  return tested && !conflict;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& dir) {
  std::vector<std::string> names;
  auto each = [](void* context, const char* entry) {
    if (IsTemporaryName(entry)) static_cast<std::vector<std::string>*>(context)->push_back(entry);
  };
  std::vector<std::string> removed;
  if (Sys().ListDirectory(dir.empty() ? "." : dir.c_str(), each, &names) != 0) return removed;
  for (const std::string& name : names) {
    std::string path = Join(dir, name);
    if (RemoveIfStale(path)) removed.push_back(std::move(path));
  }
  return removed;
}

void SetNotice(void (*notice)(std::string_view line)) { g_notice = notice; }

void Notice(std::string_view line) {
  if (g_notice) g_notice(line);
}

}  // namespace files
