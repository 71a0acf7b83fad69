// A file system held in memory for tests and fuzz targets: directories,
// regular files, FIFOs and symbolic links, hard links with their counts,
// owners and permission bits, and open-file-description locks, as far as the
// file layer's rules need them. Any call can be made to fail: arm the Nth
// call of a kind (or of any kind) with a DOS error, and that call returns it
// without doing anything.
//
// Paths that do not start with '/' are taken from the root. Permission bits
// are kept and reported but not enforced (the layer makes its own read-only
// check), as for root. Not thread-safe; install it (files::InstallSystem)
// while no file is open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/system.h"

namespace files {

class MemorySystem final : public System {
 public:
  // The kinds of call counted and failed. kAny counts every call.
  enum class Call {
    kOpen,  // open and temporary creation
    kClose,
    kRead,
    kWrite,
    kSeek,
    kTruncate,
    kSync,
    kFlags,  // descriptor flags
    kStat,
    kOwner,  // owner and permission changes
    kLock,   // setting and testing locks
    kRename,
    kLink,
    kUnlink,  // unlink and rmdir
    kList,    // directory listing
    kAny,
  };
  static constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::kAny) + 1;
  static std::string_view CallName(Call kind);

  MemorySystem();
  ~MemorySystem();
  MemorySystem(const MemorySystem&) = delete;
  MemorySystem& operator=(const MemorySystem&) = delete;

  // Fixtures. Each makes missing parent directories and replaces whatever
  // stood under the name; none is counted or failed.
  void WriteFile(std::string_view path, std::string_view bytes, unsigned mode = 0644);
  void MakeDirectory(std::string_view path, unsigned mode = 0755);
  void MakeFifo(std::string_view path);
  void MakeSymlink(std::string_view path, std::string_view target);
  void MakeHardLink(std::string_view existing, std::string_view path);
  // Adds bytes at the end of the file the name holds now (links followed),
  // as another program writing it would; a missing file is made.
  void AppendFile(std::string_view path, std::string_view bytes);
  void SetOwner(std::string_view path, unsigned uid, unsigned gid);
  void SetMode(std::string_view path, unsigned permissions);
  void Remove(std::string_view path);  // the name only, quietly
  void Clear();                        // every name; open files stay usable

  // The bytes of the regular file under `path` (links followed), or nothing.
  std::optional<std::string> ReadFile(std::string_view path) const;
  // The same bytes without a copy; valid until the file next changes.
  std::optional<std::string_view> ViewFile(std::string_view path) const;
  // lstat of `path`, or nothing.
  std::optional<FileStatus> Status(std::string_view path) const;
  // Every name below the root, by path: a regular file's bytes,
  // "<dir>", "<fifo>" or "-> target".
  std::map<std::string, std::string> Tree() const;
  std::size_t OpenFiles() const;

  // Where hard links cannot be made (link fails with EPERM), and where a
  // rename cannot refuse to replace (EINVAL).
  void SetHardLinks(bool supported) { hard_links_ = supported; }
  void SetRenameNoReplace(bool supported) { rename_noreplace_ = supported; }

  // Failing calls. The `n`th call of `kind` counted from now returns
  // InjectedError(dos_error); with `persistent`, every later one of that
  // kind too. Arming resets the counts.
  void FailCall(Call kind, long n, int dos_error, bool persistent = false);
  void ResetCounts();  // counts to 0, nothing armed
  long Calls(Call kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  // The call that failed first since arming, as "write shortmsg.new" or
  // "unlock users.dat", or "".
  const std::string& FailedCall() const { return failed_call_; }
  // Runs before every counted call (after counting it), for example to act
  // as another program writing the files meanwhile.
  void SetBeforeCall(std::function<void(Call)> hook) { before_call_ = std::move(hook); }

  // System
  int Open(const char* path, int flags, unsigned mode, int* fd) override;
  int CreateTemporary(char* name_template, int* fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, std::size_t n, std::size_t* got) override;
  int Write(int fd, const void* buffer, std::size_t n, std::size_t* done) override;
  int Seek(int fd, std::int64_t position) override;
  int Truncate(int fd, std::int64_t size) override;
  int Sync(int fd) override;
  int DataSync(int fd) override;
  int StartWriteback(int fd, std::int64_t start, std::int64_t length) override;
  int DropCache(int fd, std::int64_t start, std::int64_t length) override;
  int ClearNonBlocking(int fd) override;
  int SetAppend(int fd) override;
  int StatOpen(int fd, FileStatus* st) override;
  int StatPath(const char* path, bool follow, FileStatus* st) override;
  int ChangeOwner(int fd, unsigned uid, unsigned gid) override;
  int ChangeMode(int fd, unsigned mode) override;
  int SetLock(int fd, bool open_file, int type, std::int64_t start, std::int64_t length) override;
  int TestLock(int fd, bool open_file, int type, std::int64_t start, std::int64_t length,
               bool* conflict, long* holder) override;
  int Flock(int fd, int operation) override;
  int Rename(const char* from, const char* to) override;
  int RenameNoReplace(const char* from, const char* to) override;
  int Link(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int RemoveDirectory(const char* path) override;
  int ListDirectory(const char* path, void (*each)(void* context, const char* name),
                    void* context) override;
  unsigned CreationMask() override { return 022; }
  // Time that passes only in the layer's pauses, so a wait costs nothing.
  std::int64_t MonotonicNs() override { return clock_ns_; }
  void Pause(std::int64_t nanoseconds) override { clock_ns_ += nanoseconds; }

 private:
  struct Node;
  using NodePtr = std::shared_ptr<Node>;
  struct Lock {
    int owner;                // the descriptor that holds it
    int type;                 // F_RDLCK or F_WRLCK
    std::int64_t start, end;  // [start, end)
  };
  // Names in byte order, compared without memcmp: under the fuzz build every
  // memcmp call is reported to the fuzzer, and a lookup would cost a report
  // per comparison.
  struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
      const std::size_t n = a.size() < b.size() ? a.size() : b.size();
      for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
      }
      return a.size() < b.size();
    }
  };
  using Entries = std::map<std::string, NodePtr, NameLess>;
  struct Node {
    unsigned mode = 0;  // type and permission bits
    unsigned uid = 0, gid = 0;
    unsigned long nlink = 0;
    std::uint64_t inode = 0;
    std::string data;  // a file's bytes, a link's target
    Entries entries;   // a directory's
    std::vector<Lock> locks;
    std::vector<Lock> flocks;  // whole-file flock holders (start and end 0)
  };
  // What a stat of the node reports.
  static FileStatus StatusOf(const Node& n);
  struct OpenFile {
    int fd = -1;  // -1: a free slot, kept with its storage for the next open
    NodePtr node;
    std::string path;  // as opened, for FailedCall
    std::int64_t position = 0;
    bool writable = false;
    bool append = false;   // every write at the end
    bool closing = false;  // freed, its path still in use by Close
  };
  // A name's place: the directory holding it, the name (a view into the
  // path resolved or a link's target, valid until the tree next changes),
  // and the tree's pointer to what it names (null when nothing), after the
  // links on the way were followed.
  struct Where {
    Node* dir = nullptr;
    std::string_view name;
    const NodePtr* node = nullptr;
    Node* get() const { return node ? node->get() : nullptr; }
  };
  // A fixture's place: parents made, the name freed.
  struct Spot {
    Node* dir;
    std::string name;
  };

  // Counts a call and fails it when armed; `label` names it in
  // FailedCall when the kind's name would not (an unlock).
  int Enter(Call kind, std::string_view what, std::string_view label = {});
  int EnterFd(Call kind, int fd, OpenFile** file, std::string_view label = {});
  OpenFile* FindOpen(int fd);
  OpenFile& NewOpen(NodePtr node, std::string_view path, bool writable);
  int Resolve(std::string_view path, bool follow_last, Where* where) const;
  NodePtr MakeNode(unsigned mode);
  Spot Place(std::string_view path);
  void Detach(const Where& where);
  int RenameImpl(const char* from, const char* to, bool replace);

  NodePtr root_;
  // Scratch space of Resolve, kept so a lookup allocates nothing.
  mutable std::vector<std::string_view> resolve_todo_;
  mutable std::vector<const NodePtr*> resolve_stack_;
  std::uint64_t next_inode_ = 1;
  // A handful at a time, so searched in order; a deque, so a slot stays put
  // while a hook run inside a call opens more.
  std::deque<OpenFile> open_;
  int next_fd_ = 1000;
  long temp_counter_ = 0;
  std::int64_t clock_ns_ = 0;
  bool hard_links_ = true;
  bool rename_noreplace_ = true;

  std::array<long, kCallKinds> counts_{};
  Call fail_kind_ = Call::kAny;
  long fail_at_ = 0;  // 0: nothing armed
  int fail_error_ = 0;
  bool fail_persistent_ = false;
  std::string failed_call_;
  std::function<void(Call)> before_call_;
};

}  // namespace files
