// Runs a program's procedures in-process for a fuzz target: the board's
// files held in memory (files::MemorySystem, installed for the whole
// session, so an input costs no file system calls), the console restarted
// headless for each input, and the program's exit turned into an exception
// the target catches. A working directory is still entered, in a tmpfs when
// there is one, for anything else a run may write.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/memory_system.h"

namespace fuzzsupport {

// Thrown by the exit hook: the program ended with this code.
struct ProgramExit {
  int code;
};

// The board's files for every input.
inline files::MemorySystem& Files() {
  static auto* fs = new files::MemorySystem;
  return *fs;
}

inline std::string& WorkDir() {
  static std::string dir;
  return dir;
}

inline void RemoveWorkDir() {
  const std::string& dir = WorkDir();
  if (dir.empty()) return;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::string path = dir + "/" + e->d_name;
      ::chmod(path.c_str(), 0644);
      ::unlink(path.c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

// Makes a fresh directory and changes into it for good; it is removed at
// exit. Call once, from LLVMFuzzerInitialize. Pass its arguments too, so the
// paths given to libFuzzer (corpus directories, inputs, artifact prefix)
// keep meaning what they meant in the start directory.
inline void EnterWorkDir(const char* name, int* argc = nullptr, char*** argv = nullptr) {
  char start[4096];
  if (!::getcwd(start, sizeof start)) start[0] = 0;
  if (argc && argv && start[0]) {
    // Relative paths become absolute; crash inputs go to the start
    // directory, not into the work directory that is removed at exit.
    static const char* const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                             "-features_dir=", "-merge_control_file="};
    auto absolute = [&](std::string_view path) {
      return path.empty() || path[0] == '/' ? std::string(path)
                                            : std::string(start) + "/" + std::string(path);
    };
    auto* args = new char*[static_cast<std::size_t>(*argc) + 2];
    bool has_prefix = false;
    int n = 0;
    for (int i = 0; i < *argc; ++i) {
      std::string arg = (*argv)[i];
      if (i > 0 && !arg.empty() && arg[0] != '-') {
        arg = absolute(arg);
      } else {
        for (const char* flag : kPathFlags) {
          const std::size_t len = std::strlen(flag);
          if (arg.compare(0, len, flag) != 0) continue;
          arg = flag + absolute(std::string_view(arg).substr(len));
          if (std::strcmp(flag, "-dict=") != 0 && std::strcmp(flag, "-features_dir=") != 0 &&
              std::strcmp(flag, "-merge_control_file=") != 0)
            has_prefix = true;
        }
      }
      args[n++] = ::strdup(arg.c_str());
    }
    if (!has_prefix) args[n++] = ::strdup((std::string("-artifact_prefix=") + start + "/").c_str());
    args[n] = nullptr;
    *argc = n;
    *argv = args;
  }
  std::string base = "/dev/shm";
  if (::access(base.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string templ = base + "/sysopkit-" + name + "-XXXXXX";
  if (!::mkdtemp(templ.data()) || ::chdir(templ.c_str()) != 0) {
    std::perror("fuzz work directory");
    std::abort();
  }
  WorkDir() = templ;
  std::atexit(RemoveWorkDir);
  // The programs' failure lines go to standard error as well as the screen;
  // for a fuzz target they are noise at thousands a second. Sanitizer
  // reports keep the real standard error.
  static int saved_stderr = ::dup(2);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(saved_stderr)));
  console::SetExitHook([](int code) { throw ProgramExit{code}; });
  files::InstallSystem(&Files());
}

// Standard error goes nowhere while a program runs.
class QuietStderr {
 public:
  QuietStderr() {
    static const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    static const int saved = ::dup(2);
    saved_ = saved;
    if (null >= 0) ::dup2(null, 2);
  }
  ~QuietStderr() {
    if (saved_ >= 0) ::dup2(saved_, 2);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// Restarts the console on the headless backend with `keys` and runs `body`
// (the program's Run or its procedures); returns the exit code, 0 when the
// body returns.
template <class Body>
int RunProgram(std::string_view keys, Body&& body) {
  QuietStderr quiet;
  console::InitHeadless(keys);
  try {
    body();
    console::Exit(0);
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

// Writes `size` bytes as the file `name`.
inline void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
  Files().WriteFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

// The whole file without a copy, or "<missing>" when there is none; valid
// until the file next changes.
inline std::string_view ViewFile(const char* name) {
  return Files().ViewFile(name).value_or("<missing>");
}

// Held for the whole of an input: the board starts empty, and what the
// input wrote is freed before it ends (libFuzzer looks for leaks, at some
// cost, after every input whose allocations and frees differ in number).
class InputFiles {
 public:
  InputFiles() { Files().Clear(); }
  ~InputFiles() { Files().Clear(); }
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;
};

// Stops the fuzzer with a message when a property does not hold.
#define FUZZ_CHECK(cond, ...)                            \
  do {                                                   \
    if (!(cond)) {                                       \
      std::fprintf(stderr, "check failed: %s: ", #cond); \
      std::fprintf(stderr, __VA_ARGS__);                 \
      std::fprintf(stderr, "\n");                        \
      std::abort();                                      \
    }                                                    \
  } while (0)

}  // namespace fuzzsupport
