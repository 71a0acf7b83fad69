// term_probe: a small program over the console layer for the end-to-end
// runs inside tmux. Commands, run in order:
//   clear               clears the screen       attr HH      sets the attribute
//   write TEXT          writes TEXT             move C R     moves the cursor
//   file PATH           writes the file's bytes, looking for a key after each
//                       one; a key stops it with "ABORTED" and exit code 3
//   stream N            writes N numbered lines the same way
//   keys N              reads N key codes and writes them in decimal
//   readkey             reads one key code and writes nothing
//   waitkey             waits for a key without taking it
//   delay MS            waits MS milliseconds
//   pidfile PATH        writes the process id to PATH
//   error N             ends with runtime error N
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "console/console.h"

namespace {

void StopOnKey() {
  if (!console::KeyPressed()) return;
  console::ReadKey();
  console::WriteLine();
  console::WriteLine("ABORTED");
  console::Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  console::Init(argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string cmd = argv[i];
    std::string arg = i + 1 < argc ? argv[i + 1] : "";
    if (cmd == "clear") {
      console::ClearScreen();
    } else if (cmd == "attr") {
      console::SetTextAttr(static_cast<std::uint8_t>(std::strtol(arg.c_str(), nullptr, 16)));
      ++i;
    } else if (cmd == "write") {
      console::Write(arg);
      ++i;
    } else if (cmd == "move" && i + 2 < argc) {
      console::MoveTo(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
      i += 2;
    } else if (cmd == "file") {
      std::string bytes;
      if (FILE* f = std::fopen(arg.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
      }
      for (char c : bytes) {
        console::Write(static_cast<std::uint8_t>(c));
        StopOnKey();
      }
      ++i;
    } else if (cmd == "stream") {
      long n = std::atol(arg.c_str());
      for (long line = 1; line <= n; ++line) {
        for (char c : "line " + std::to_string(line) + "\r\n") {
          console::Write(static_cast<std::uint8_t>(c));
          StopOnKey();
        }
      }
      ++i;
    } else if (cmd == "keys") {
      int n = std::atoi(arg.c_str());
      for (int k = 0; k < n; ++k) console::Write(std::to_string(console::ReadKey()) + " ");
      ++i;
    } else if (cmd == "readkey") {
      console::ReadKey();
    } else if (cmd == "waitkey") {
      console::WaitForKey();
    } else if (cmd == "delay") {
      console::Delay(std::atoi(arg.c_str()));
      ++i;
    } else if (cmd == "pidfile") {
      std::ofstream(arg) << getpid() << "\n";
      ++i;
    } else if (cmd == "error") {
      console::RunError(std::atoi(arg.c_str()), "probe");
    }
  }
  console::Exit(0);
}
