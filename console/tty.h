// The controlling terminal as the terminal backend uses it: /dev/tty opened
// for reading (non-blocking) and for writing, its mode, its size. EnterRaw(),
// Restore() and the writes are async-signal-safe.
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

  // Opens /dev/tty; false (errno set) when there is no terminal.
  bool Open();
  // Keyboard mode for the programs: bytes as typed, no echo; see tty.cpp.
  // The first call reads the mode it replaces, once for the whole run; in a
  // background job it waits, stopped, until the job is brought to the
  // foreground.
  bool EnterRaw();
  // Puts back the mode the first EnterRaw() found, leaving typed-ahead input
  // where it is. `drain` first waits for output to be sent.
  void Restore(bool drain);
  void Close();

  // One write(): the byte count, 0 when a signal came first, -1 when the
  // terminal is gone.
  long WriteSome(const char* data, std::size_t size) const;
  // Writes everything, retrying after signals, giving up after `timeout_ms`
  // without progress (a terminal that stopped reading); false when not all
  // was written.
  bool WriteWithin(const char* data, std::size_t size, int timeout_ms) const;

  // Reads what has arrived without waiting: the byte count, 0 when nothing
  // is there, -1 when the terminal is gone.
  long ReadAvailable(char* buffer, std::size_t size) const;

  enum class Wait { kReadable, kTimeout, kInterrupted, kGone };
  // Waits until input arrives or `timeout_ms` passes (-1: no limit).
  Wait WaitReadable(int timeout_ms) const;
  // True when input is waiting to be read, without reading it.
  bool InputWaiting() const;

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

// True when standard output is a pipe or a FIFO.
bool StandardOutputIsPipe();

}  // namespace console
