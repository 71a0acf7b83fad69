/*
 * Composes diagnostic lines for file descriptor 2, checks output options against the operands and
 * derives output names. CheckOutputOptions hands its reason back to the caller, while
 * SayOutputOverInput prints its own through Say. No state is kept between calls, but
 * SayOutputOverInput has to run before an output is opened for writing, since by then a shared
 * input could already be overwritten.
 */
#include "msgrender/command.h"

#include <cstdint>
#include <map>
#include <utility>

#include "files/dospath.h"
#include "files/errors.h"
#include "files/file.h"
#include "files/system.h"
#include "msgrender/output.h"

namespace msgrender {

void Say(std::string line) {
  line += '\n';
  WriteAll(2, line);
}

void SayFailure(std::string_view program, std::string_view op, std::string_view name, int code) {
  WriteAll(2, files::FailureLine(program, op, name, code));
}

bool CheckOutputOptions(const std::string& output, const std::string& directory,
                        std::size_t operands, std::string* error) {
  if (!output.empty() && !directory.empty()) {
    *error = "-o and -d cannot be given together";
    return false;
  }
  if (!output.empty() && operands > 1) {
    *error = "-o writes one file; use -d for several";
    return false;
  }
  // Zero operands pass too, and `*error` is left untouched on success.
  return true;
}

std::string_view WithoutExtension(std::string_view base) {
  const std::size_t dot = base.rfind('.');
  // A dot at index 0 fails `dot > 0`, so ".ans" stays whole, while "A.B.ANS" gives "A.B" and
  // "ART." gives "ART".
  return dot != std::string_view::npos && dot > 0 ? base.substr(0, dot) : base;
}

std::string NameInDirectory(std::string_view directory, std::string_view base,
                            std::string_view extension) {
  std::string name(directory);
  // The slash is added unconditionally: "out" and "ART.ANS" with ".html" give "out/ART.html", but
  // an empty directory would give "/ART.html".
  name += '/';
  name += WithoutExtension(base);
  name += extension;
  return name;
}

bool SayOutputOverInput(std::string_view program, const std::vector<std::string>& outputs,
                        const std::vector<std::string>& inputs) {
  // Each input opened once and known by its device and inode; the first of
  // several names for one file is the one said.
  std::map<std::pair<std::uint64_t, std::uint64_t>, const std::string*> files_read;
  for (const std::string& name : inputs) {
    files::File in;
    files::FileStatus st;
    // The map keeps pointers into `inputs`, which stays unchanged throughout the call.
    if (!name.empty() && in.OpenRead(name) == 0 && in.Status(&st) == 0)
      files_read.emplace(std::pair{std::uint64_t{st.device}, std::uint64_t{st.inode}}, &name);
  }
  for (const std::string& out : outputs) {
    if (out.empty()) continue;
    const files::ResolvedPath where = files::ResolvePath(out);
    files::FileStatus st;
    // An output that does not exist yet has no inode to match, so it is passed over.
    if (where.error != 0 || files::CurrentSystem().StatPath(where.path.c_str(), false, &st) != 0)
      continue;
    const auto found = files_read.find({std::uint64_t{st.device}, std::uint64_t{st.inode}});
    if (found == files_read.end()) continue;
    Say(std::string(program) + ": " + files::PrintableName(files::FullPath(out)) +
        " is one of the inputs (" + files::PrintableName(files::FullPath(*found->second)) +
        "); nothing is written");
    return true;
  }
  return false;
}

}  // namespace msgrender
