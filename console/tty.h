// The controlling terminal as the terminal backend uses it: /dev/tty opened
// for reading (non-blocking) and for writing, its mode, its size. Restore()
// and WriteAll() are async-signal-safe.
#pragma once

#include <termios.h>

#include <cstddef>

namespace console {

class Tty {
 public:
  Tty() = default;
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Opens /dev/tty and reads its mode; false when there is no terminal.
  bool Open();
  // Keyboard mode for the programs: bytes as typed, no echo; see tty.cpp.
  bool EnterRaw();
  // Puts back the mode Open() found. `drain` waits for output to be sent.
  void Restore(bool drain);
  void Close();

  // Writes everything, retrying after signals; false when the terminal is gone.
  bool WriteAll(const char* data, std::size_t size) const;

  // Reads what has arrived without waiting: the byte count, 0 when nothing
  // is there, -1 when the terminal is gone.
  long ReadAvailable(char* buffer, std::size_t size) const;

  enum class Wait { kReadable, kTimeout, kInterrupted, kGone };
  // Waits until input arrives or `timeout_ms` passes (-1: no limit).
  Wait WaitReadable(int timeout_ms) const;

  // The size in columns and rows; false when the terminal does not say.
  bool Size(int* columns, int* rows) const;

  // True when standard error is this same terminal.
  bool IsStderr() const;

 private:
  int in_ = -1, out_ = -1;
  bool saved_ = false;
  bool raw_ = false;
  termios original_{};
};

}  // namespace console
