// console_probe: drives the console facade from its command line so tests
// can check the headless backend, the failure convention and Ctrl-Break end
// to end. Commands, run in order:
//   write TEXT    writes TEXT        keys N     reads N key codes, writes them
//   line          reads a line       waitkey    waits for a key without taking it
//   pressed       writes 1 or 0 for KeyPressed
//   error N PLACE RunError(N, PLACE) clock      writes the clock
//   params        writes the parameters as seen after splitting
//   attr HH       sets the attribute
// With "nokeys" first, the probe starts as a program that reads no keys.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "datetime/datetime.h"

int main(int argc, char** argv) {
  const bool no_keys = argc > 1 && std::string(argv[1]) == "nokeys";
  console::Init(argc, argv, no_keys ? console::KeyUse::kNoKeys : console::KeyUse::kNeedsKeys);
  for (int i = no_keys ? 2 : 1; i < argc; ++i) {
    std::string cmd = argv[i];
    if (cmd == "write" && i + 1 < argc) {
      console::Write(argv[++i]);
    } else if (cmd == "keys" && i + 1 < argc) {
      int n = std::atoi(argv[++i]);
      for (int k = 0; k < n; ++k) {
        console::Write(std::to_string(console::ReadKey()));
        console::Write(" ");
      }
    } else if (cmd == "line") {
      std::string line = console::ReadLine();
      console::WriteLine("[" + line + "]");
    } else if (cmd == "waitkey") {
      console::WaitForKey();
    } else if (cmd == "pressed") {
      console::Write(console::KeyPressed() ? "1" : "0");
    } else if (cmd == "error" && i + 2 < argc) {
      int code = std::atoi(argv[i + 1]);
      console::RunError(code, argv[i + 2]);
    } else if (cmd == "clock") {
      const datetime::DateTimeRec t = datetime::Now();
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %d %02d:%02d:%02d.%02d", t.year, t.month,
                    t.day, t.day_of_week, t.hour, t.minute, t.second, t.hundredths);
      console::Write(buf);
    } else if (cmd == "params") {
      for (int p = 1; p <= console::ParamCount(); ++p)
        console::Write("<" + console::ParamStr(p) + ">");
    } else if (cmd == "attr" && i + 1 < argc) {
      console::SetTextAttr(static_cast<std::uint8_t>(std::strtol(argv[++i], nullptr, 16)));
    }
  }
  console::Exit(0);
}
