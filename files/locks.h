// Locks and waits: how long the layer waits for a lock another program
// holds, and the cancel check that can end any of its waits. The File's
// lock and wait operations (files/file.h) are defined beside them.
#pragma once

#include <cstdint>

namespace files {

// Called while the layer waits (a lock held elsewhere, a call interrupted by
// a signal, a file that may grow); when it returns true the wait ends with
// kCancelled. The console passes its Ctrl-Break test. Null (the default)
// never cancels.
void SetCancelCheck(bool (*cancelled)());

// How long a lock held by another program is waited for before the call
// fails with kLockViolation. Default 3000 ms.
void SetLockWait(int milliseconds);

// True when the installed cancel check says a wait must end.
bool WaitCancelled();

// The clock of the layer's waits, in milliseconds from an arbitrary start:
// the installed System's, so a file system in memory also drives the waits
// a program measures with it.
std::int64_t MonotonicMs();

}  // namespace files
