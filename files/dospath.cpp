// DOS path names: drive letters, backslashes and case-blind lookup. Every
// directory listing and status goes through the installed System.
#include "files/dospath.h"

#include <sys/stat.h>

#include "console/ascii.h"
#include "files/doserror.h"
#include "files/system.h"

namespace files {
namespace {

System& Sys() { return CurrentSystem(); }

// `dir` followed by `name`, with a separator between them unless `dir` is
// empty (the current directory) or ends in one.
void AppendName(std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir.append(name);
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  AppendName(path, name);
  return path;
}

// Finds `name` in `dir` (the POSIX directory, "" for the current one)
// without regard to case. Every spelling of a name must reach the same file,
// so when several entries differ only in case the first in sorted order is
// taken, whichever spelling was asked for. A directory that cannot be listed
// still finds the exact name.
struct EntrySearch {
  std::string_view name;
  std::string* found;
  bool any = false;
};

bool FindEntry(const std::string& dir, std::string_view name, std::string* found) {
  EntrySearch search{name, found};
  auto each = [](void* context, const char* entry) {
    auto* s = static_cast<EntrySearch*>(context);
    if (!console::EqualNoCase(entry, s->name)) return;
    if (!s->any || std::string_view(entry) < std::string_view(*s->found)) *s->found = entry;
    s->any = true;
  };
  if (Sys().ListDirectory(dir.empty() ? "." : dir.c_str(), each, &search) != 0) {
    FileStatus st;
    if (Sys().StatPath(Join(dir, name).c_str(), false, &st) != 0) return false;
    *found = std::string(name);
    return true;
  }
  return search.any;
}

bool IsDirectory(const std::string& path) {
  FileStatus st;
  return Sys().StatPath(path.c_str(), true, &st) == 0 && S_ISDIR(st.mode);
}

}  // namespace

std::string PosixForm(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':' &&
      ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z'))) {
    dos_path.remove_prefix(2);
  }
  std::string p(dos_path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

ResolvedPath ResolvePath(std::string_view dos_path) {
  ResolvedPath r;
  // The path in POSIX form; its names are looked up one at a time, and
  // r.path grows as each is found, so a lookup allocates little.
  const std::string p = PosixForm(dos_path);
  if (p.empty()) {
    r.error = kFileNotFound;
    return r;
  }
  std::string& dir = r.path;
  if (p[0] == '/') dir = "/";
  // The names after the one that failed, kept as given.
  const auto append_rest = [&](std::size_t from) {
    if (from > p.size()) return;
    std::string_view rest = std::string_view(p).substr(from);
    for (;;) {
      const std::size_t slash = rest.find('/');
      AppendName(dir, rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  };
  std::string found;
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    const std::string_view part = std::string_view(p).substr(start, slash - start);
    const bool last = slash == p.size();
    const bool first = start == 0;
    start = slash + 1;
    if (part.empty()) {
      // A trailing separator names the directory itself.
      if (last && !first) return r;
      continue;
    }
    if (part == "." || part == "..") {
      AppendName(dir, part);
      continue;
    }
    if (!FindEntry(dir, part, &found)) {
      AppendName(dir, part);
      append_rest(start);
      r.error = last ? kFileNotFound : kPathNotFound;
      return r;
    }
    AppendName(dir, found);
    if (!last && !IsDirectory(dir)) {
      append_rest(start);
      r.error = kPathNotFound;
      return r;
    }
  }
  return r;
}

}  // namespace files
