// The in-memory file system: names resolved component by component as the
// kernel does (links followed on the way, ".." back up), calls counted by
// kind, and the armed call failed before it changes anything.
#include "files/memory_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace files {
namespace {

// Keeps a tree of shared nodes in memory and runs open, read, rename, lock and similar calls on
// it, answering with errno values. Calls made as a System pass through Enter, directly or by
// EnterFd, and then act on a node found by Resolve (from a path) or FindOpen (from a descriptor).
// Setup and inspection methods such as WriteFile, Place, Tree and Status skip Enter, so they
// neither count nor fail. Directory entries and open files share ownership of a node, so an
// unlinked file lives on until its last descriptor closes. Locks sit on the node and are owned by
// descriptor number.
constexpr int kMaxLinks = 40;  // as the kernel's ELOOP limit

// Empty components vanish, so "/a//b/" gives "a" and "b". The loop runs while start <= size, and
// the step to slash + 1 after the last part ends it. "." and ".." come back as ordinary names.
std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Ranges are half-open: [0,10) and [10,20) touch but do not overlap.
bool Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return a0 < b1 && b0 < a1;
}

}  // namespace

// The names stand in the order of the Call enumerators, since the value is used as the index. A
// new kind needs its name at the same place.
std::string_view MemorySystem::CallName(Call kind) {
  static constexpr std::array<std::string_view, kCallKinds> kNames = {
      "open", "close", "read", "write",  "seek", "truncate", "sync", "flags",
      "stat", "owner", "lock", "rename", "link", "unlink",   "list", "any"};
  return kNames[static_cast<std::size_t>(kind)];
}

// MakeNode draws from next_inode_, so that member has to be initialised before root_. The root has
// no entry in any directory; Resolve reports it under the name ".".
MemorySystem::MemorySystem() : root_(MakeNode(S_IFDIR | 0755)) { root_->nlink = 2; }
MemorySystem::~MemorySystem() = default;

// The link count is left to the caller: the creators here set 1 for a file, link or FIFO and 2 for
// a directory.
MemorySystem::NodePtr MemorySystem::MakeNode(unsigned mode) {
  auto node = std::make_shared<Node>();
  node->mode = mode;
  node->inode = next_inode_++;
  return node;
}

// Arms the nth call of `kind`, counted from now. ResetCounts must come first because it also
// clears fail_at_. With n = 3 and not persistent, calls 1 and 2 pass, the third fails and the
// fourth passes; with persistent, the fourth fails too. An n of 0 arms nothing.
void MemorySystem::FailCall(Call kind, long n, int dos_error, bool persistent) {
  ResetCounts();
  fail_kind_ = kind;
  fail_at_ = n;
  fail_error_ = dos_error;
  fail_persistent_ = persistent;
}

// Also disarms a pending failure, because fail_at_ 0 means none is armed.
void MemorySystem::ResetCounts() {
  counts_.fill(0);
  fail_at_ = 0;
  failed_call_.clear();
}

// Gate of the simulated calls: counts the call under its own kind and under kAny, then returns 0
// or the armed error. Callers run it before they change the tree, so an injected failure leaves
// the tree as it was; Close is the exception.
int MemorySystem::Enter(Call kind, std::string_view what, std::string_view label) {
  const long n = ++counts_[static_cast<std::size_t>(kind)];
  const long any = ++counts_[static_cast<std::size_t>(Call::kAny)];
  // The hook runs after counting and before the failure test. It may change the tree or arm a
  // failure, so callers resolve their paths after Enter. `n` and `any` were copied beforehand and
  // keep this call's numbers even if the hook makes calls of its own.
  if (before_call_) before_call_(kind);
  if (fail_at_ == 0) return 0;
  if (fail_kind_ != kind && fail_kind_ != Call::kAny) return 0;
  const long at = fail_kind_ == Call::kAny ? any : n;
  // Calls before the armed one pass, and later ones pass too unless the failure is persistent.
  if (at < fail_at_ || (at > fail_at_ && !fail_persistent_)) return 0;
  // The first failure is kept; a persistent one does not overwrite it with later calls.
  if (failed_call_.empty()) {
    failed_call_ = std::string(label.empty() ? CallName(kind) : label) + " " + std::string(what);
  }
  return InjectedError(fail_error_);
}

MemorySystem::OpenFile* MemorySystem::FindOpen(int fd) {
  // Free slots hold fd -1, so without this test a lookup of -1 would find one of them.
  if (fd < 0) return nullptr;
  for (OpenFile& f : open_) {
    if (f.fd == fd) return &f;
  }
  return nullptr;
}

// Reuses a free slot, but gives it a new number. A descriptor kept after its close therefore gets
// EBADF instead of reaching a newer file, until the counter wraps round to 1000.
MemorySystem::OpenFile& MemorySystem::NewOpen(NodePtr node, std::string_view path, bool writable) {
  OpenFile* slot = nullptr;
  for (OpenFile& f : open_) {
    // A slot in the middle of Close has fd -1 already but is still in use for its path, hence the
    // second test.
    if (f.fd < 0 && !f.closing) {
      slot = &f;
      break;
    }
  }
  if (!slot) slot = &open_.emplace_back();
  slot->fd = next_fd_++;
  if (next_fd_ == INT_MAX) next_fd_ = 1000;
  slot->node = std::move(node);
  slot->path.assign(path);  // the slot's storage, reused
  slot->position = 0;
  slot->writable = writable;
  slot->append = false;
  return *slot;
}

// Closed slots stay in the list for reuse with a negative fd, so its size would count too many.
std::size_t MemorySystem::OpenFiles() const {
  return static_cast<std::size_t>(
      std::count_if(open_.begin(), open_.end(), [](const OpenFile& f) { return f.fd >= 0; }));
}

// Looks the descriptor up first so that the call can be counted with its path. A bad descriptor
// still counts, under "?", and an injected error wins over EBADF. `*file` is set only on success.
int MemorySystem::EnterFd(Call kind, int fd, OpenFile** file, std::string_view label) {
  OpenFile* f = FindOpen(fd);
  if (int e = Enter(kind, f ? std::string_view(f->path) : std::string_view("?"), label)) return e;
  if (!f) return EBADF;
  *file = f;
  return 0;
}

// Returns 0 with a null node when just the last component is missing, which lets callers create it
// in where->dir; a missing earlier component is ENOENT. The result points into the tree, and its
// name into `path` or a link's target, so it must be used before the entry or that text goes away.
// A second Resolve leaves an earlier result intact, although both share the scratch vectors.
int MemorySystem::Resolve(std::string_view path, bool follow_last, Where* where) const {
  if (path.empty()) return ENOENT;
  // The components still to walk, last first, as views into `path` and
  // into the targets of links met (nodes in the tree, unchanged meanwhile).
  std::vector<std::string_view>& todo = resolve_todo_;
  std::vector<const NodePtr*>& stack = resolve_stack_;
  todo.clear();
  stack.assign(1, &root_);
  // Pushes from the end so that the first component lies on top: "/a/b" pushes "b", then "a", and
  // "a" is popped first. Empty components are skipped.
  const auto push = [&](std::string_view p) {
    std::size_t end = p.size();
    while (end > 0) {
      std::size_t slash = p.rfind('/', end - 1);
      std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
      if (end > start) todo.push_back(p.substr(start, end - start));
      if (slash == std::string_view::npos) break;
      end = slash;
    }
  };
  push(path);
  // A trailing slash demands a directory, so a link in last place is followed even when
  // follow_last is false.
  const bool trailing_slash = path.size() > 1 && path.back() == '/';
  int links = 0;
  while (!todo.empty()) {
    const std::string_view part = todo.back();
    todo.pop_back();
    const bool last = todo.empty();
    if (part == "." || part == "..") {
      // At the root ".." stays where it is, because the bottom of the stack is not popped.
      if (part == ".." && stack.size() > 1) stack.pop_back();
      continue;
    }
    const Node& dir = **stack.back();
    if (!S_ISDIR(dir.mode)) return ENOTDIR;
    auto it = dir.entries.find(part);
    if (it == dir.entries.end()) {
      if (!last) return ENOENT;
      *where = {stack.back()->get(), part, nullptr};
      return 0;
    }
    const NodePtr& node = it->second;
    // A link's target is pushed over the components still to walk. A relative target goes on from
    // the directory holding the link, which is still on top of the stack; an absolute one cuts the
    // stack back to the root. Following a dangling last link thus ends at the target's missing
    // name, and a creating Open makes the target, not the link.
    if (S_ISLNK(node->mode) && (!last || follow_last || trailing_slash)) {
      if (++links > kMaxLinks) return ELOOP;
      if (!node->data.empty() && node->data[0] == '/') stack.resize(1);
      push(node->data);
      continue;
    }
    if (last) {
      if (trailing_slash && !S_ISDIR(node->mode)) return ENOTDIR;
      *where = {stack.back()->get(), part, &node};
      return 0;
    }
    if (!S_ISDIR(node->mode)) return ENOTDIR;
    stack.push_back(&node);
  }
  // The path names a directory by "/", "." or "..".
  const NodePtr* self = stack.back();
  // For "/a/b/." the stack is root, a, b: b is the node and a its parent. The name is "." rather
  // than "b", so callers that change entries have to check for it.
  const NodePtr* parent = stack.size() > 1 ? stack[stack.size() - 2] : self;
  *where = {parent->get(), ".", self};
  return 0;
}

// Lowers the count before the erase, since a descriptor may keep the node alive and still read its
// status. For the name "." no entry is found and nothing changes, so the root cannot be detached.
// `where.node` points into the erased entry and must not be used afterwards.
void MemorySystem::Detach(const Where& where) {
  Node* node = where.get();
  if (!node) return;
  auto it = where.dir->entries.find(where.name);
  if (it == where.dir->entries.end()) return;
  if (node->nlink > 0) --node->nlink;
  where.dir->entries.erase(it);  // may free the node
}

// Makes room for a new entry: creates missing parent directories, replaces a parent that is not a
// directory and detaches what the last name held. "/a/b/f" on an empty tree makes a and b and
// returns b with "f". Links are not followed, and "." and ".." are taken literally. The returned
// Spot owns its name, unlike a Where.
MemorySystem::Spot MemorySystem::Place(std::string_view path) {
  Node* dir = root_.get();
  std::vector<std::string> parts = Split(path);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = dir->entries.find(parts[i]);
    if (it == dir->entries.end() || !S_ISDIR(it->second->mode)) {
      if (it != dir->entries.end()) dir->entries.erase(it);
      NodePtr sub = MakeNode(S_IFDIR | 0755);
      sub->nlink = 2;
      it = dir->entries.emplace(parts[i], sub).first;
    }
    dir = it->second.get();
  }
  Spot spot{dir, parts.empty() ? std::string() : parts.back()};
  auto it = dir->entries.find(spot.name);
  if (it != dir->entries.end()) Detach({dir, spot.name, &it->second});
  return spot;
}

// Puts a new node with a new inode under the name. A descriptor open on the former file goes on
// seeing the old bytes, as after a replacement by rename. The mode is used as given, without the
// creation mask.
void MemorySystem::WriteFile(std::string_view path, std::string_view bytes, unsigned mode) {
  Spot w = Place(path);
  NodePtr node = MakeNode(S_IFREG | (mode & 07777));
  node->data.assign(bytes);
  node->nlink = 1;
  w.dir->entries.emplace(w.name, node);
}

void MemorySystem::MakeDirectory(std::string_view path, unsigned mode) {
  Spot w = Place(path);
  NodePtr node = MakeNode(S_IFDIR | (mode & 07777));
  node->nlink = 2;
  w.dir->entries.emplace(w.name, node);
}

void MemorySystem::MakeFifo(std::string_view path) {
  Spot w = Place(path);
  NodePtr node = MakeNode(S_IFIFO | 0644);
  node->nlink = 1;
  w.dir->entries.emplace(w.name, node);
}

void MemorySystem::MakeSymlink(std::string_view path, std::string_view target) {
  Spot w = Place(path);
  NodePtr node = MakeNode(S_IFLNK | 0777);
  node->data.assign(target);
  node->nlink = 1;
  w.dir->entries.emplace(w.name, node);
}

// A link as `existing` is itself linked, not its target.
void MemorySystem::MakeHardLink(std::string_view existing, std::string_view path) {
  Where from;
  if (Resolve(existing, false, &from) != 0 || !from.node) return;
  // The copy is needed because Place may erase the very entry `from` points to. If both paths are
  // the same, the count goes from 1 to 0 and back to 1, and this pointer keeps the node alive in
  // between.
  NodePtr node = *from.node;
  Spot w = Place(path);
  ++node->nlink;
  w.dir->entries.emplace(w.name, node);
}

// Grows the existing node, through links, so descriptors already open see the new bytes, as with
// another program appending. Where no regular file is found, WriteFile creates one; a dangling
// link is then replaced by the file.
void MemorySystem::AppendFile(std::string_view path, std::string_view bytes) {
  Where w;
  if (Resolve(path, true, &w) == 0 && w.node && S_ISREG(w.get()->mode)) {
    w.get()->data.append(bytes);
    return;
  }
  WriteFile(path, bytes);
}

void MemorySystem::SetOwner(std::string_view path, unsigned uid, unsigned gid) {
  Where w;
  if (Resolve(path, false, &w) != 0 || !w.node) return;
  w.get()->uid = uid;
  w.get()->gid = gid;
}

void MemorySystem::SetMode(std::string_view path, unsigned permissions) {
  Where w;
  if (Resolve(path, false, &w) != 0 || !w.node) return;
  // Replaces the twelve permission bits and keeps the file type, on which the S_IS tests depend.
  w.get()->mode = (w.get()->mode & ~07777u) | (permissions & 07777);
}

// A directory goes with its whole contents, unlike in RemoveDirectory, and a missing path is
// ignored.
void MemorySystem::Remove(std::string_view path) {
  Where w;
  if (Resolve(path, false, &w) == 0) Detach(w);
}

// Open descriptors keep their nodes, so the counts of the top entries are lowered before the map
// lets go of them. Call counts, inode numbers and an armed failure stay as they are.
void MemorySystem::Clear() {
  for (auto& [name, node] : root_->entries) {
    if (node->nlink > 0) --node->nlink;
  }
  root_->entries.clear();
}

std::optional<std::string> MemorySystem::ReadFile(std::string_view path) const {
  Where w;
  if (Resolve(path, true, &w) != 0 || !w.node || !S_ISREG(w.get()->mode)) return std::nullopt;
  return w.get()->data;
}

// The view points at the node's own bytes: it ends with the next change to the file's contents or
// when the node is freed. ReadFile returns a copy instead.
std::optional<std::string_view> MemorySystem::ViewFile(std::string_view path) const {
  Where w;
  if (Resolve(path, true, &w) != 0 || !w.node || !S_ISREG(w.get()->mode)) return std::nullopt;
  return std::string_view(w.get()->data);
}

FileStatus MemorySystem::StatusOf(const Node& n) {
  // One device for the whole tree.
  return FileStatus{n.mode, n.nlink, n.uid, n.gid, static_cast<std::int64_t>(n.data.size()),
                    1,      n.inode};
}

std::optional<FileStatus> MemorySystem::Status(std::string_view path) const {
  Where w;
  if (Resolve(path, false, &w) != 0 || !w.node) return std::nullopt;
  const Node& n = *w.get();
  return StatusOf(n);
}

// Keys have no leading slash, such as "a/b". Links are shown by their target and not followed, so
// a cycle of links cannot trap the walk. The std::function lets the lambda call itself.
std::map<std::string, std::string> MemorySystem::Tree() const {
  std::map<std::string, std::string> tree;
  std::function<void(const Node&, const std::string&)> walk = [&](const Node& dir,
                                                                  const std::string& prefix) {
    for (const auto& [name, node] : dir.entries) {
      const std::string path = prefix + name;
      if (S_ISDIR(node->mode)) {
        tree[path] = "<dir>";
        walk(*node, path + "/");
      } else if (S_ISLNK(node->mode)) {
        tree[path] = "-> " + node->data;
      } else if (S_ISREG(node->mode)) {
        tree[path] = node->data;
      } else {
        tree[path] = "<fifo>";
      }
    }
  };
  walk(*root_, "");
  return tree;
}

int MemorySystem::Open(const char* path, int flags, unsigned mode, int* fd) {
  *fd = -1;
  if (int e = Enter(Call::kOpen, path)) return e;
  const bool create = (flags & O_CREAT) != 0;
  const bool exclusive = create && (flags & O_EXCL) != 0;
  Where w;
  // An exclusive create must see the link itself: even a dangling one is an existing name and
  // gives EEXIST below. With O_NOFOLLOW the unfollowed link gives ELOOP.
  if (int e = Resolve(path, !(flags & O_NOFOLLOW) && !exclusive, &w)) return e;
  const int access = flags & O_ACCMODE;
  NodePtr node = w.node ? *w.node : nullptr;
  if (node) {
    if (exclusive) return EEXIST;
    if (S_ISLNK(node->mode)) return ELOOP;
    if ((flags & O_DIRECTORY) && !S_ISDIR(node->mode)) return ENOTDIR;
    if (S_ISDIR(node->mode) && access != O_RDONLY) return EISDIR;
    // Truncation comes after the checks, so a refused open leaves the contents alone.
    if ((flags & O_TRUNC) && S_ISREG(node->mode) && access != O_RDONLY) node->data.clear();
  } else {
    if (!create) return ENOENT;
    if (w.name == ".") return EISDIR;
    node = MakeNode(S_IFREG | (mode & ~CreationMask() & 07777));
    node->nlink = 1;
    w.dir->entries.emplace(w.name, node);
  }
  *fd = NewOpen(std::move(node), path, access != O_RDONLY).fd;
  return 0;
}

// As mkstemp does, writes the chosen name back into the caller's buffer, which must be writable
// and end in six X's. A failure injected by Enter leaves the X's in place.
int MemorySystem::CreateTemporary(char* name_template, int* fd) {
  *fd = -1;
  if (int e = Enter(Call::kOpen, name_template)) return e;
  const std::size_t len = std::strlen(name_template);
  if (len < 6 || std::strcmp(name_template + len - 6, "XXXXXX") != 0) return EINVAL;
  for (;;) {
    long n = temp_counter_++;
    for (std::size_t i = 0; i < 6; ++i) {
      // The counter is written in base 36 with its lowest digit last: 37 gives "000011". A name
      // already taken makes the loop try the next number.
      name_template[len - 1 - i] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
      n /= 36;
    }
    Where w;
    if (int e = Resolve(name_template, false, &w)) return e;
    if (w.node) continue;
    NodePtr node = MakeNode(S_IFREG | 0600);
    node->nlink = 1;
    w.dir->entries.emplace(w.name, node);
    *fd = NewOpen(std::move(node), name_template, true).fd;
    return 0;
  }
}

// Frees the descriptor and its locks before the call is counted, so a hook run by Enter already
// finds the file closed and unlocked.
int MemorySystem::Close(int fd) {
  OpenFile* f = FindOpen(fd);
  if (!f) {
    if (int e = Enter(Call::kClose, "?")) return e;
    return EBADF;
  }
  // A close that fails still ends the descriptor, as on Linux. The slot
  // keeps its path while the call is counted (another writer's hook may run
  // there and open files, which take other slots).
  for (auto* list : {&f->node->locks, &f->node->flocks}) {
    list->erase(
        std::remove_if(list->begin(), list->end(), [&](const Lock& l) { return l.owner == fd; }),
        list->end());
  }
  f->node.reset();
  f->fd = -1;
  f->closing = true;
  const int e = Enter(Call::kClose, f->path);
  f->closing = false;
  return e;
}

int MemorySystem::Read(int fd, void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kRead, fd, &f)) return e;
  const Node& node = *f->node;
  if (S_ISDIR(node.mode)) return EISDIR;
  if (!S_ISREG(node.mode)) return 0;  // a FIFO with no writer
  const auto size = static_cast<std::int64_t>(node.data.size());
  // At or past the end this is success with 0 bytes. Otherwise the read is cut short: size 10,
  // position 8 and n 4 give 2 bytes.
  if (f->position >= size) return 0;
  const std::size_t k = std::min(n, static_cast<std::size_t>(size - f->position));
  std::memcpy(buffer, node.data.data() + f->position, k);
  f->position += static_cast<std::int64_t>(k);
  *got = k;
  return 0;
}

int MemorySystem::Write(int fd, const void* buffer, std::size_t n, std::size_t* done) {
  *done = 0;
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kWrite, fd, &f)) return e;
  if (!f->writable) return EBADF;
  std::string& data = f->node->data;
  // In append mode the position moves to the current end at each write, so bytes added meanwhile
  // through another descriptor are not overwritten.
  if (f->append) f->position = static_cast<std::int64_t>(data.size());
  const auto at = static_cast<std::size_t>(f->position);
  if (at == data.size()) {
    data.append(static_cast<const char*>(buffer), n);
  } else {
    // A write past the end fills the gap with zeros: size 4, position 6 and n 2 make the size 8,
    // with bytes 4 and 5 zero.
    if (data.size() < at + n) data.resize(at + n, '\0');
    std::memcpy(data.data() + at, buffer, n);
  }
  f->position += static_cast<std::int64_t>(n);
  *done = n;
  return 0;
}

// A position past the end is accepted and leaves the size unchanged; a later Write fills the gap.
int MemorySystem::Seek(int fd, std::int64_t position) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kSeek, fd, &f)) return e;
  if (position < 0) return EINVAL;
  f->position = position;
  return 0;
}

int MemorySystem::Truncate(int fd, std::int64_t size) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kTruncate, fd, &f)) return e;
  if (!f->writable || !S_ISREG(f->node->mode)) return EINVAL;
  f->node->data.resize(static_cast<std::size_t>(size), '\0');
  return 0;
}

// There is no disk behind the tree, so a sync just counts and can be made to fail. DataSync,
// StartWriteback and DropCache count under kSync too, and a failure armed for the nth sync has to
// reckon with them.
int MemorySystem::Sync(int fd) {
  OpenFile* f = nullptr;
  return EnterFd(Call::kSync, fd, &f);
}

int MemorySystem::DataSync(int fd) {
  OpenFile* f = nullptr;
  return EnterFd(Call::kSync, fd, &f);
}

int MemorySystem::StartWriteback(int fd, std::int64_t, std::int64_t) {
  OpenFile* f = nullptr;
  return EnterFd(Call::kSync, fd, &f);
}

int MemorySystem::DropCache(int fd, std::int64_t, std::int64_t) {
  OpenFile* f = nullptr;
  return EnterFd(Call::kSync, fd, &f);
}

int MemorySystem::ClearNonBlocking(int fd) {
  OpenFile* f = nullptr;
  return EnterFd(Call::kFlags, fd, &f);
}

int MemorySystem::SetAppend(int fd) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kFlags, fd, &f)) return e;
  f->append = true;
  return 0;
}

// Works on an unlinked file as well, since the descriptor holds the node; its link count may then
// be 0.
int MemorySystem::StatOpen(int fd, FileStatus* st) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kStat, fd, &f)) return e;
  const Node& n = *f->node;
  *st = StatusOf(n);
  return 0;
}

int MemorySystem::StatPath(const char* path, bool follow, FileStatus* st) {
  if (int e = Enter(Call::kStat, path)) return e;
  Where w;
  if (int e = Resolve(path, follow, &w)) return e;
  if (!w.node) return ENOENT;
  const Node& n = *w.get();
  *st = StatusOf(n);
  return 0;
}

int MemorySystem::ChangeOwner(int fd, unsigned uid, unsigned gid) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kOwner, fd, &f)) return e;
  f->node->uid = uid;
  f->node->gid = gid;
  return 0;
}

int MemorySystem::ChangeMode(int fd, unsigned mode) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kOwner, fd, &f)) return e;
  f->node->mode = (f->node->mode & ~07777u) | (mode & 07777);
  return 0;
}

// Does not wait: a conflict returns EAGAIN at once and leaves the locks as they were, and waiting
// is left to callers such as File::Lock. Two overlapping locks of different descriptors conflict
// when at least one is exclusive.
int MemorySystem::SetLock(int fd, bool open_file, int type, std::int64_t start,
                          std::int64_t length) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kLock, fd, &f, type == F_UNLCK ? "unlock" : "lock")) return e;
  // Classic record locks belong to the process, so within it they never
  // conflict; only open-file-description locks are kept.
  if (!open_file) return 0;
  if (start < 0 || length < 0) return EINVAL;
  // Length 0 means up to the largest offset, as with fcntl, and so covers later growth.
  const std::int64_t end = length == 0 ? INT64_MAX : start + length;
  std::vector<Lock>& locks = f->node->locks;
  if (type != F_UNLCK) {
    for (const Lock& l : locks) {
      if (l.owner != fd && Overlap(l.start, l.end, start, end) &&
          (type == F_WRLCK || l.type == F_WRLCK))
        return EAGAIN;
    }
  }
  // This owner's locks lose the range (split where they stick out), then
  // the new lock takes it.
  std::vector<Lock> kept;
  for (const Lock& l : locks) {
    if (l.owner != fd || !Overlap(l.start, l.end, start, end)) {
      kept.push_back(l);
      continue;
    }
    // If the owner holds [0,100) and unlocks [40,60), the pieces [0,40) and [60,100) stay, with
    // their old type.
    if (l.start < start) kept.push_back({l.owner, l.type, l.start, start});
    if (l.end > end) kept.push_back({l.owner, l.type, end, l.end});
  }
  if (type != F_UNLCK) kept.push_back({fd, type, start, end});
  locks = std::move(kept);
  return 0;
}

// Whole-file locks are kept apart from the byte ranges, so the two kinds do not conflict; that is
// why File::Lock tests both. A held lock is answered with EWOULDBLOCK at once.
int MemorySystem::Flock(int fd, int operation) {
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kLock, fd, &f, operation == LOCK_UN ? "unlock" : "lock")) return e;
  std::vector<Lock>& held = f->node->flocks;
  // The owner's former lock goes first, so a change of type does not conflict with itself. If the
  // new lock is then refused, the former one is lost too, as with flock on Linux.
  held.erase(std::remove_if(held.begin(), held.end(), [&](const Lock& l) { return l.owner == fd; }),
             held.end());
  if (operation == LOCK_UN) return 0;
  const int type = operation == LOCK_EX ? F_WRLCK : F_RDLCK;
  for (const Lock& l : held)
    if (type == F_WRLCK || l.type == F_WRLCK) return EWOULDBLOCK;
  held.push_back({fd, type, 0, 0});
  return 0;
}

int MemorySystem::TestLock(int fd, bool open_file, int type, std::int64_t start,
                           std::int64_t length, bool* conflict, long* holder) {
  *conflict = false;
  if (holder) *holder = -1;  // one process: no other holder to name
  OpenFile* f = nullptr;
  if (int e = EnterFd(Call::kLock, fd, &f, "test lock")) return e;
  if (!open_file) return 0;  // as SetLock: classic locks never conflict here
  if (start < 0 || length < 0) return EINVAL;
  const std::int64_t end = length == 0 ? INT64_MAX : start + length;
  for (const Lock& l : f->node->locks) {
    if (l.owner != fd && Overlap(l.start, l.end, start, end) &&
        (type == F_WRLCK || l.type == F_WRLCK))
      *conflict = true;
  }
  return 0;
}

int MemorySystem::RenameImpl(const char* from, const char* to, bool replace) {
  Where src, dst;
  if (int e = Resolve(from, false, &src)) return e;
  if (!src.node) return ENOENT;
  if (int e = Resolve(to, false, &dst)) return e;
  if (dst.name == "." || src.name == ".") return EBUSY;
  const Node* from_node = src.get();
  // The order of the checks matters: without replace an existing target is EEXIST even if it is
  // the same file. With replace, two names of one file are a success that leaves both names, as
  // POSIX has it.
  if (const Node* to_node = dst.get()) {
    if (!replace) return EEXIST;
    if (to_node == from_node) return 0;
    if (S_ISDIR(to_node->mode) && !S_ISDIR(from_node->mode)) return EISDIR;
    if (!S_ISDIR(to_node->mode) && S_ISDIR(from_node->mode)) return ENOTDIR;
    if (S_ISDIR(to_node->mode) && !to_node->entries.empty()) return ENOTEMPTY;
  }
  // The name moves: its entry leaves the old directory first, then whatever
  // the new name held is let go, then the entry is made.
  // The entry itself moves (its key renamed in place), so a rename costs
  // no allocation.
  auto entry = src.dir->entries.extract(src.dir->entries.find(src.name));
  entry.key().assign(dst.name);
  if (dst.node) {
    auto it = dst.dir->entries.find(entry.key());
    // The replaced node may live on in a descriptor, whose status should show the lost name.
    if (it->second->nlink > 0) --it->second->nlink;
    dst.dir->entries.erase(it);
  }
  // The old entry has to be gone by now: the map would refuse a second entry of the same name, and
  // the moved file would be lost.
  dst.dir->entries.insert(std::move(entry));
  return 0;
}

int MemorySystem::Rename(const char* from, const char* to) {
  if (int e = Enter(Call::kRename, from)) return e;
  return RenameImpl(from, to, true);
}

// Counts as a rename even where the operation is switched off, so a caller that falls back to
// Rename uses up two counts of that kind. EINVAL is what a file system without the flag answers.
int MemorySystem::RenameNoReplace(const char* from, const char* to) {
  if (int e = Enter(Call::kRename, from)) return e;
  if (!rename_noreplace_) return EINVAL;
  return RenameImpl(from, to, false);
}

// The count and the failure text use the new name. A link as `from` is linked itself rather than
// followed, and an existing `to` is not replaced.
int MemorySystem::Link(const char* from, const char* to) {
  if (int e = Enter(Call::kLink, to)) return e;
  if (!hard_links_) return EPERM;
  Where src, dst;
  if (int e = Resolve(from, false, &src)) return e;
  if (!src.node) return ENOENT;
  if (S_ISDIR(src.get()->mode)) return EPERM;
  NodePtr node = *src.node;
  if (int e = Resolve(to, false, &dst)) return e;
  if (dst.node) return EEXIST;
  ++node->nlink;
  dst.dir->entries.emplace(dst.name, std::move(node));
  return 0;
}

// Removes the name, not the data: descriptors and other hard links keep the node. A link is
// removed itself, not its target.
int MemorySystem::Unlink(const char* path) {
  if (int e = Enter(Call::kUnlink, path)) return e;
  Where w;
  if (int e = Resolve(path, false, &w)) return e;
  if (!w.node) return ENOENT;
  if (S_ISDIR(w.get()->mode)) return EISDIR;
  Detach(w);
  return 0;
}

// Counted under kUnlink together with Unlink. A link to a directory is ENOTDIR because the last
// link is not followed.
int MemorySystem::RemoveDirectory(const char* path) {
  if (int e = Enter(Call::kUnlink, path)) return e;
  Where w;
  if (int e = Resolve(path, false, &w)) return e;
  if (!w.node) return ENOENT;
  if (!S_ISDIR(w.get()->mode)) return ENOTDIR;
  if (w.name == ".") return EBUSY;
  if (!w.get()->entries.empty()) return ENOTEMPTY;
  Detach(w);
  return 0;
}

int MemorySystem::ListDirectory(const char* path, void (*each)(void*, const char*), void* context) {
  if (int e = Enter(Call::kList, path)) return e;
  Where w;
  if (int e = Resolve(path, true, &w)) return e;
  if (!w.node) return ENOENT;
  if (!S_ISDIR(w.get()->mode)) return ENOTDIR;
  each(context, ".");
  each(context, "..");
  // The callback runs in the middle of the walk, so it must not remove entries of this directory.
  // The name it gets is the entry's own key and has to be copied if it is to outlast the entry.
  for (const auto& entry : w.get()->entries) each(context, entry.first.c_str());
  return 0;
}

}  // namespace files
